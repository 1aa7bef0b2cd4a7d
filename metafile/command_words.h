// The command words of the host metafile: one row each, in the order of
// their numbers, from which the lexer's and the loop's tables all follow.
#pragma once

// X(word, token, leading, run): the word, its enumerator of Token, the
// integers it reads before anything else (the loop reads them before the
// command runs; words that read something else first, a font's name, or
// nothing have 0, and so has the header, whose numbers a later header
// leaves to the lexer to skip), and Path where the path builder alone
// runs it, Other where RunOtherCommand does. A word's number is its row.
#define SCODL_COMMAND_WORDS(X)                                                                     \
    X("@TavixMF", CmdHeader, 0, Other)                                                             \
    X("@FO", CmdFO, 1, Other)                                                                      \
    X("@mp", CmdMp, 1, Other)                                                                      \
    X("@xF", CmdNoFill, 0, Other)                                                                  \
    X("@uF", CmdFill, 4, Other)         /* a colour; then a name and a tint, if there */           \
    X("@mbF", CmdBitmapFill, 16, Other) /* then the pattern */                                     \
    X("@xO", CmdNoOutline, 0, Other)                                                               \
    X("@uO", CmdOutline, 4, Other)                                                                 \
    X("@dt", CmdDash, 1, Other) /* the count of dash values, which follow */                       \
    X("@ml", CmdMl, 0, Other)                                                                      \
    X("@lj", CmdLineJoin, 1, Other)                                                                \
    X("@lc", CmdLineCap, 1, Other)                                                                 \
    X("@wd", CmdLineWidth, 1, Other)                                                               \
    X("@clp", CmdClip, 4, Other)                                                                   \
    X("@r", CmdRect, 6, Other)                                                                     \
    X("@e", CmdEllipse, 8, Other)                                                                  \
    X("@c", CmdCurve, 6, Path)                                                                     \
    X("@C", CmdCurveAlt, 6, Path)                                                                  \
    X("@l", CmdLine, 2, Path)                                                                      \
    X("@L", CmdLineAlt, 2, Path)                                                                   \
    X("@m", CmdMove, 2, Path)                                                                      \
    X("@cl", CmdClose, 0, Other)                                                                   \
    X("@p", CmdPaint, 0, Path)                                                                     \
    X("@b1", CmdBitmap1, 7, Other) /* then the palette and the rows */                             \
    X("@b8", CmdBitmap8, 7, Other)                                                                 \
    X("@b24", CmdBitmap24, 7, Other)                                                               \
    X("@f", CmdFont, 0, Other) /* a name, then three integers */                                   \
    X("@t", CmdText, 8, Other) /* then the text */                                                 \
    X("@tb", CmdBaselineText, 8, Other)                                                            \
    X("@ch", CmdChar, 5, Other)                                                                    \
    X("@u", CmdU, 0, Other)                                                                        \
    X("@U", CmdUAlt, 0, Other)

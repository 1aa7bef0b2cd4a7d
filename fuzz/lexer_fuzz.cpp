// The lexer and the hex data reader on their own: the first byte picks the
// reads, the rest is the metafile.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "metafile/hexdata.h"
#include "metafile/lexer.h"
#include "metafile/lexer_inline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t program = data[0];
    int fd = memfd_create("fuzz-lex", 0);
    if (write(fd, data + 1, size - 1) < 0) {
        close(fd);
        return 0;
    }
    lseek(fd, 0, SEEK_SET);
    scodl::InputStream in;
    in.Open(fd);
    // Buffers sized exactly, so that ASan sees any write past their ends.
    char text[400];
    uint8_t block[768];
    int16_t v;
    int16_t values[scodl::MostLeadingNumbers];
    for (int step = 0; step < 100000; ++step) {
        // Now and then a command read whole, as the conversion loop does.
        scodl::Token read;
        if ((program + step) % 3 == 0 && scodl::ReadCommandInPlace(in, values, &read, nullptr))
            continue;
        if (scodl::NextCommand(in) == scodl::Token::EndOfInput) break;
        switch ((program + step) % 5) {
        case 0:
            while (scodl::ReadInt(in, &v)) {}
            break;
        case 1:
            (void)scodl::ReadString(in, text, static_cast<int16_t>(2 + program % 60));
            break;
        case 2:
            (void)scodl::ReadHexBlock(in, block, static_cast<uint16_t>(1 + program),
                                      scodl::HexBlockWhole, 0);
            break;
        case 3:
            (void)scodl::ReadHexBlock(in, block, sizeof block, scodl::HexBlockStart, 1);
            break;
        default:
            (void)scodl::ReadHexBlock(in, block, static_cast<uint16_t>(1 + step % 768),
                                      scodl::HexBlockGoesOn, 1);
        }
    }
    in.Close();
    return 0;
}

# Makes the man page of scodl with help2man from the tool's own help: the
# tool's --help and --version, and each subcommand's --help as a section.
#   cmake -DTOOL=path/to/scodl -DHELP2MAN=help2man -DOUT=scodl.1 -P man.cmake
set(include_file "${OUT}.h2m")
set(text "[DESCRIPTION]\nscodl converts host metafiles to SCODL, the record-oriented vector and raster format of film recorders, through the SCODL export filter; it also lists and previews SCODL files.\n\n[SUBCOMMANDS]\n")
foreach(sub convert info dump render)
  execute_process(COMMAND ${TOOL} ${sub} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${sub} --help failed")
  endif()
  string(REPLACE "\\" "\\\\" help "${help}")
  string(APPEND text ".SS \"scodl ${sub}\"\n.nf\n${help}\n.fi\n")
endforeach()
file(WRITE "${include_file}" "${text}")
execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
    --name "convert host metafiles to SCODL film recorder files"
    --include "${include_file}" --output "${OUT}" "${TOOL}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()

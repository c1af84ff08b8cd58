# Packs the generated members into party.dat with datpack.
#   cmake -DDATPACK=... -DOUT=... -DLISTS=a.list|b.list|... -DSEED=... -DSOLID=ON|OFF -P pack_party.cmake
# Each list file holds "member=path" lines in the order the show loads them,
# and the lists come in that order too: the soundtrack's list goes last, as
# the show extracts it after everything else.
set(members)
string(REPLACE "|" ";" list_files "${LISTS}")
foreach(list_file IN LISTS list_files)
  file(STRINGS ${list_file} lines)
  list(APPEND members ${lines})
endforeach()
set(options --seed ${SEED})
if(SOLID)
  list(APPEND options --solid)
endif()
execute_process(COMMAND ${DATPACK} pack ${options} ${OUT}.tmp ${members} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "datpack failed (${rc})")
endif()
file(RENAME ${OUT}.tmp ${OUT})

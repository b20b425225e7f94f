# The program's folder rule on small trees: each case writes one file with one include into an
# otherwise empty copy of the folders and runs the build's check script on it.
#   cmake -DSCRIPT=<build>/lumetto/lumetto_folder_rule.cmake -DWORK=<scratch dir> -P folder_rule_test.cmake
set(folders base audio views library cast shell)
# file | include | the message expected, or "" where the include is allowed
set(cases
  "views/staff_view.cpp|shell/pstmgr.h|the views folder may not include shell/"
  "audio/mixer.h|views/piano.h|the audio folder may not include views/"
  "library/song.cpp|cast/cast_manager.h|the library folder may not include cast/"
  "views/keys.cpp|library/song_item.h|the views folder may not include library/"
  "base/files.cpp|audio/midi_send.h|the base folder may not include audio/"
  "cast/session.cpp|../library/song_item.h|an include climbs out of the cast folder"
  "cast/session.cpp|views/staff_setting.h|"
  "library/song.cpp|audio/sound_download.h|"
  "shell/pstmgr.cpp|cast/cast_session.h|")
set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 include)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 2)
    list(GET parts 2 expected)
  endif()
  file(REMOVE_RECURSE ${WORK})
  foreach(folder ${folders})
    file(MAKE_DIRECTORY ${WORK}/${folder})
  endforeach()
  file(WRITE ${WORK}/${file} "#include <vector>\n\n#include \"${include}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER_RULE_DIR=${WORK} -P ${SCRIPT}
    RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
  string(REPLACE "\n" " " output "${output}")
  string(REGEX REPLACE " +" " " output "${output}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(SEND_ERROR "${file} including ${include} was refused: ${output}")
    endif()
  elseif(result EQUAL 0)
    message(SEND_ERROR "${file} including ${include} passed; expected: ${expected}")
  elseif(NOT output MATCHES "${expected}")
    message(SEND_ERROR "${file} including ${include}: \"${output}\" does not say \"${expected}\"")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})

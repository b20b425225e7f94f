# One-way folders: a folder's sources include only the folders it may see. Read from the sources
# at configure time, so an include of a folder it may not see, or one that climbs out of the
# folder, stops the configure with the rule in its message.
#
# check_folder_includes(DIR <source dir> FOLDER <name> KIND <"layer" | "folder">
#                       ALL <every checked folder> SEES <the folders FOLDER may include>
#                       [RULE <text added to the message>])
function(check_folder_includes)
  cmake_parse_arguments(ARG "" "DIR;FOLDER;KIND;RULE" "ALL;SEES" ${ARGN})
  file(GLOB files ${ARG_DIR}/${ARG_FOLDER}/*.cpp ${ARG_DIR}/${ARG_FOLDER}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      if(line MATCHES "\"\\.\\./")
        message(FATAL_ERROR "${file}: ${line}: an include climbs out of the ${ARG_FOLDER} ${ARG_KIND}")
      endif()
      foreach(other ${ARG_ALL})
        if(line MATCHES "\"${other}/" AND NOT other IN_LIST ARG_SEES)
          message(FATAL_ERROR "${file}: ${line}: the ${ARG_FOLDER} ${ARG_KIND} may not include ${other}/${ARG_RULE}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Checks every folder now, and again at build time whenever one of their files changes: the
# target `name` runs the check script <name>.cmake of the build folder. <PREFIX>_<FOLDER>_SEES
# lists what each folder may include.
#
# add_folder_rule(<name> DIR <source dir> KIND <kind> PREFIX <prefix> FOLDERS <folders...>
#                 [RULE <text added to the message>])
function(add_folder_rule name)
  cmake_parse_arguments(ARG "" "DIR;KIND;PREFIX;RULE" "FOLDERS" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.cmake)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.stamp)
  # The script checks another tree when run with -DFOLDER_RULE_DIR=<dir>.
  string(CONCAT text "cmake_minimum_required(VERSION ${CMAKE_MINIMUM_REQUIRED_VERSION})\n"
    "include(${CMAKE_CURRENT_FUNCTION_LIST_FILE})\n"
    "if(NOT DEFINED FOLDER_RULE_DIR)\n  set(FOLDER_RULE_DIR \"${ARG_DIR}\")\nendif()\n")
  set(files)
  foreach(folder ${ARG_FOLDERS})
    string(TOUPPER ${folder} upper)
    set(sees ${${ARG_PREFIX}_${upper}_SEES})
    check_folder_includes(DIR ${ARG_DIR} FOLDER ${folder} KIND ${ARG_KIND} ALL ${ARG_FOLDERS} SEES ${sees}
      RULE "${ARG_RULE}")
    string(APPEND text "check_folder_includes(DIR \"\${FOLDER_RULE_DIR}\" FOLDER ${folder} KIND ${ARG_KIND} "
      "ALL \"${ARG_FOLDERS}\" SEES \"${sees}\" RULE \"${ARG_RULE}\")\n")
    file(GLOB folder_files CONFIGURE_DEPENDS ${ARG_DIR}/${folder}/*.cpp ${ARG_DIR}/${folder}/*.h)
    list(APPEND files ${folder_files})
  endforeach()
  file(CONFIGURE OUTPUT ${script} CONTENT "${text}" @ONLY)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${script} ${files}
    COMMENT "Checking the includes between the ${ARG_KIND}s of ${ARG_DIR}"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${stamp})
endfunction()

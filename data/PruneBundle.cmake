# Removes from FOLDER every file that the list KEEP (one path a line,
# relative to FOLDER) does not name, and the folders left empty, with one
# line each: the bundle then holds only what the build made from the
# repository as it is.
#   cmake -DFOLDER=<bundle>/data_ipad -DKEEP=<list> -P PruneBundle.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT FOLDER OR NOT KEEP)
  message(FATAL_ERROR "usage: cmake -DFOLDER=<folder> -DKEEP=<list of files to keep> -P PruneBundle.cmake")
endif()
if(NOT IS_DIRECTORY "${FOLDER}")
  return()
endif()
file(STRINGS "${KEEP}" keep)
file(GLOB_RECURSE present LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
foreach(file IN LISTS present)
  if(NOT file IN_LIST keep)
    file(REMOVE "${FOLDER}/${file}")
    message("Removed ${FOLDER}/${file}: the build no longer makes it")
  endif()
endforeach()
# Folders left empty, deepest first.
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY "${FOLDER}/${folder}")
    file(GLOB inside "${FOLDER}/${folder}/*")
    if(NOT inside)
      file(REMOVE_RECURSE "${FOLDER}/${folder}")
    endif()
  endif()
endforeach()

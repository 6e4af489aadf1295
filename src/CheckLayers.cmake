# Fails when a file includes a file of a higher layer (see Layers.cmake).
#   cmake -DFILES_LIST=<file with one path a line> -P CheckLayers.cmake
#   cmake -DROOT=<folder with app/ device/ params/ tools/ ...> -P CheckLayers.cmake
# Both include forms count. An include "..." without a folder is of the
# including file's folder; an include <...> without a folder is never one of
# the program's files (the include path holds only the folders' parents).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

if(DEFINED FILES_LIST)
  file(STRINGS "${FILES_LIST}" files)
elseif(DEFINED ROOT)
  file(GLOB files "${ROOT}/*/*.cpp" "${ROOT}/*/*.h")
else()
  message(FATAL_ERROR "CheckLayers.cmake: set FILES_LIST or ROOT")
endif()

set(errors "")
foreach(file IN LISTS files)
  escdesk_layer_of("${file}" layer)
  if(NOT layer)
    continue()
  endif()
  list(FIND ESCDESK_LAYERS ${layer} rank)
  list(SUBLIST ESCDESK_LAYERS 0 ${rank} below)
  list(APPEND below ${layer})
  list(JOIN below ", " allowed)
  get_filename_component(dir "${file}" DIRECTORY)
  get_filename_component(folder "${dir}" NAME)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(included "${CMAKE_MATCH_1}")
      if(NOT included MATCHES "/")
        set(included "${folder}/${included}")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*/[^>]*)>")
      set(included "${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    escdesk_layer_of("${included}" target_layer)
    if(NOT target_layer)
      continue()
    endif()
    list(FIND ESCDESK_LAYERS ${target_layer} target_rank)
    if(target_rank GREATER rank)
      string(APPEND errors "${file}: includes \"${included}\" of layer ${target_layer}; "
                           "a file of layer ${layer} may include only ${allowed}\n")
    endif()
  endforeach()
endforeach()

# One line per include, unwrapped, so the file and the include can be found
# and matched.
if(errors)
  list(JOIN ESCDESK_LAYERS " <- " order)
  message(NOTICE "Wrong-way includes (the layers: ${order}; see src/LAYERS.md):\n${errors}")
  message(FATAL_ERROR "The layer check failed.")
endif()

# The layers of the program, lowest first. A file may include only files of
# its own layer and of the layers before it; each layer's library links only
# the libraries of the layers before it. src/LAYERS.md says why.
#
# Included by src/CMakeLists.txt and tests/CMakeLists.txt to sort the sources
# into libraries, and by CheckLayers.cmake to check the includes, so both
# read the same rule.
set(ESCDESK_LAYERS base logic tools ui)
set(ESCDESK_LAYERS_DIR ${CMAKE_CURRENT_LIST_DIR})

# The layer of a plain file, by folder. The windowless test helpers (the
# simulated device) sit with the device logic they speak to.
set(ESCDESK_FOLDER_LAYER_app base)
set(ESCDESK_FOLDER_LAYER_device logic)
set(ESCDESK_FOLDER_LAYER_params logic)
set(ESCDESK_FOLDER_LAYER_tools tools)
set(ESCDESK_FOLDER_LAYER_sim logic)

# UI files in any folder: the window's methods and the dialogs by name, the
# window tests by name, and the classes below, which are widgets or need the
# window. A new file that is a widget or includes the window header is added
# here (by its name without extension), or a test that uses one of them.
set(ESCDESK_UI_PATTERNS "^Tfrm" "_window_test$" "_e2e_test$")
set(ESCDESK_UI_NAMES
  # src/app
  CloseForSignal DialogPrompts EscApplication HelpBrowser Lamp NavList PictureFile VersionEntryAction WindowWidgets
  main
  # src/device
  ChannelPage HandlerScope OperationGuard
  # src/params
  CurveDialogFrame CurveEditor CurvePlot ItemControls ItemWidgetRegistry
  # src/tools
  GovernorPage PageWidgets RecorderPage SpeedCalcPage
  # tests: helpers that open the window, and tests that use the window or a widget
  PersonaWindow ScriptedPrompts ToolWindow
  datafolder_test fault_matrix_test geometry_test governor_calc_test help_panel_test item_widget_registry_test
  picture_file_test
  recorder_test window_test)

# Sets out to the layer of path (a source file, or an include as written:
# "device/Frames.h"), or to "" when its folder is none of the program's.
function(escdesk_layer_of path out)
  get_filename_component(name "${path}" NAME_WE)
  get_filename_component(dir "${path}" DIRECTORY)
  get_filename_component(folder "${dir}" NAME)
  set(layer "${ESCDESK_FOLDER_LAYER_${folder}}")
  if(layer)
    foreach(pattern IN LISTS ESCDESK_UI_PATTERNS)
      if(name MATCHES "${pattern}")
        set(layer ui)
      endif()
    endforeach()
    if(name IN_LIST ESCDESK_UI_NAMES)
      set(layer ui)
    endif()
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# Sorts files into the lists <prefix>_<layer> for each layer; files of no
# layer go to <prefix>_other.
function(escdesk_sort_by_layer prefix)
  foreach(layer IN LISTS ESCDESK_LAYERS ITEMS other)
    set(${prefix}_${layer} "")
  endforeach()
  foreach(file IN LISTS ARGN)
    escdesk_layer_of("${file}" layer)
    if(NOT layer)
      set(layer other)
    endif()
    list(APPEND ${prefix}_${layer} "${file}")
  endforeach()
  foreach(layer IN LISTS ESCDESK_LAYERS ITEMS other)
    set(${prefix}_${layer} "${${prefix}_${layer}}" PARENT_SCOPE)
  endforeach()
endfunction()

# Checks the includes of files before target compiles: a wrong-way include
# fails the build, naming the file, the include and the rule.
function(escdesk_check_layers target)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_layer_files.txt)
  list(JOIN ARGN "\n" text)
  file(GENERATE OUTPUT ${list_file} CONTENT "${text}\n")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DFILES_LIST=${list_file} -P ${ESCDESK_LAYERS_DIR}/CheckLayers.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ARGN} ${list_file} ${ESCDESK_LAYERS_DIR}/Layers.cmake ${ESCDESK_LAYERS_DIR}/CheckLayers.cmake
    COMMENT "Checking the includes of ${target} against the layers"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layers)
endfunction()

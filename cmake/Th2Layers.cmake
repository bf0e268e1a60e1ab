# The folder layers. th2_layer(FOLDER [LOWER...]) declares which folders a
# folder may use; th2_check_layer_links() checks at configure time that each
# folder's library links no other folder's library, and the layer_check test
# (cmake/CheckLayers.cmake) checks every #include of the sources: downwards
# across folders, and without cycles within one.

set_property(GLOBAL PROPERTY TH2_LAYERS "")

# Declares FOLDER and the folders below it that it may use directly or
# through them (the list is closed over what those may use).
function(th2_layer folder)
  set(allowed ${ARGN})
  foreach(lower ${ARGN})
    get_property(below GLOBAL PROPERTY TH2_LAYER_${lower})
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY TH2_LAYER_${folder} "${allowed}")
  set_property(GLOBAL APPEND PROPERTY TH2_LAYERS ${folder})
endfunction()

# "folder:lower,lower;folder:..." for the include check.
function(th2_layer_table out)
  get_property(layers GLOBAL PROPERTY TH2_LAYERS)
  set(table "")
  foreach(folder ${layers})
    get_property(allowed GLOBAL PROPERTY TH2_LAYER_${folder})
    string(REPLACE ";" "," allowed "${allowed}")
    list(APPEND table "${folder}:${allowed}")
  endforeach()
  set(${out} "${table}" PARENT_SCOPE)
endfunction()

# Every library named th2<folder> may link only the libraries of its lower
# folders (and outside libraries).
function(th2_check_layer_links)
  get_property(layers GLOBAL PROPERTY TH2_LAYERS)
  foreach(folder ${layers})
    if(NOT TARGET th2${folder})
      continue()
    endif()
    get_property(allowed GLOBAL PROPERTY TH2_LAYER_${folder})
    get_target_property(links th2${folder} LINK_LIBRARIES)
    foreach(link ${links})
      string(REGEX REPLACE "^th2" "" linked "${link}")
      if(NOT linked STREQUAL link AND linked IN_LIST layers AND NOT linked IN_LIST allowed)
        message(FATAL_ERROR "th2${folder} links ${link}, a layer that is not below it")
      endif()
    endforeach()
  endforeach()
endfunction()

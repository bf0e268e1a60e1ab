# A payload tree whose names reach past ASCII, in UTF-8 as Linux names are:
#   cmake -DTREE=DIR -P accented_tree.cmake
# Édition – notes.txt (the en dash lies in Windows-1252's 0x80-0x9F block),
# a disk file below accented folders, and a pack entry.
if(NOT TREE)
  message(FATAL_ERROR "usage: cmake -DTREE=DIR -P accented_tree.cmake")
endif()
set(lines "")
foreach(i RANGE 1 40)
  string(APPEND lines "line ${i} of a file whose name is not ASCII\n")
endforeach()
file(WRITE "${TREE}/Édition – notes.txt" "Édition – notes\n${lines}")
file(WRITE "${TREE}/data/Über/Straße.txt" "Straße\n${lines}")
file(WRITE "${TREE}/addon/maps/Carte été.map" "Carte été\n${lines}")

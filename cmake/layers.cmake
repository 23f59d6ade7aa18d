# The layers of the Qt-free program, one static library each, lowest first,
# as cmake/layers.tsv lists them: base, platform, the window's port, core,
# system, then the backend's folders (the page setters, the frame the
# features stand on, the features, and the wiring above them all). A layer
# links only the layers its row names, and sees only their headers and those
# of the layers below them.
#
# The includes name a header by its layer's folder ("core/bridge.h",
# "backend/frame/progress.h"), so src/ itself cannot be an include folder: it
# would show every layer to every other. Each layer's include folder is made
# in the build tree instead, and holds one link, to the layer's own folder of
# src/; a library sees its own folder and those of the layers it links, so an
# include of a higher layer's header from a lower layer fails to compile
# ("No such file or directory").
#
# docs/architecture.md shows the same layers in a table of its own, which the
# configure step compares with cmake/layers.tsv (brenvo_check_layer_document).

set(BRENVO_LAYER_TABLE ${CMAKE_SOURCE_DIR}/cmake/layers.tsv)
set(BRENVO_LAYER_DOCUMENT ${CMAKE_SOURCE_DIR}/docs/architecture.md)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${BRENVO_LAYER_TABLE} ${BRENVO_LAYER_DOCUMENT})

# The table's rows, in order: BRENVO_LAYER_FOLDERS, and for each folder F
# BRENVO_LAYER_TARGET_<F> and BRENVO_LAYER_BELOW_<F> (folders), with / in F
# spelled _ in the variable names. A row naming a folder that no row above
# it defines is an error: the table is read lowest first.
function(brenvo_read_layer_table)
  file(STRINGS ${BRENVO_LAYER_TABLE} rows)
  set(folders)
  foreach(row IN LISTS rows)
    if(row MATCHES "^#" OR row STREQUAL "")
      continue()
    endif()
    if(NOT row MATCHES "^([a-z_]+)\t([a-z_/]+)\t?(.*)$")
      message(FATAL_ERROR "cmake/layers.tsv: not a row of target, folder and the folders below it: '${row}'")
    endif()
    set(target ${CMAKE_MATCH_1})
    set(folder ${CMAKE_MATCH_2})
    string(STRIP "${CMAKE_MATCH_3}" below)
    separate_arguments(below UNIX_COMMAND "${below}")
    foreach(b IN LISTS below)
      if(NOT b IN_LIST folders)
        message(FATAL_ERROR "cmake/layers.tsv: ${folder} stands on ${b}, which no row above it names")
      endif()
    endforeach()
    string(REPLACE "/" "_" key ${folder})
    set(BRENVO_LAYER_TARGET_${key} ${target} PARENT_SCOPE)
    set(BRENVO_LAYER_BELOW_${key} ${below} PARENT_SCOPE)
    list(APPEND folders ${folder})
  endforeach()
  set(BRENVO_LAYER_FOLDERS ${folders} PARENT_SCOPE)
endfunction()
brenvo_read_layer_table()

# brenvo_layer_includes(TARGET FOLDER): TARGET's include folder, holding the
# link FOLDER to src/FOLDER; FOLDER's subfolders (platform/linux) come with it.
function(brenvo_layer_includes target folder)
  string(REPLACE "/" "_" key ${folder})
  set(root ${CMAKE_BINARY_DIR}/layers/${key})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# brenvo_layer_links(FOLDER): links the library of FOLDER to those of the
# layers its row of cmake/layers.tsv names, and gives it its include folder.
function(brenvo_layer_links folder)
  string(REPLACE "/" "_" key ${folder})
  if(NOT DEFINED BRENVO_LAYER_TARGET_${key})
    message(FATAL_ERROR "src/${folder} has no row in cmake/layers.tsv: add one (and one to the table of layers in docs/architecture.md)")
  endif()
  set(target ${BRENVO_LAYER_TARGET_${key}})
  brenvo_layer_includes(${target} ${folder})
  foreach(b IN LISTS BRENVO_LAYER_BELOW_${key})
    string(REPLACE "/" "_" below_key ${b})
    target_link_libraries(${target} PUBLIC ${BRENVO_LAYER_TARGET_${below_key}})
  endforeach()
endfunction()

# brenvo_layer(FOLDER [SOURCES files...] [LINKS libraries...]): the static
# library of the layer in src/FOLDER, of every C++ file there (or of
# SOURCES), compiled in batches, over the layers of its row of
# cmake/layers.tsv and the libraries LINKS names (outside the program).
function(brenvo_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  if(NOT arg_SOURCES)
    file(GLOB_RECURSE arg_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  endif()
  string(REPLACE "/" "_" key ${folder})
  set(target ${BRENVO_LAYER_TARGET_${key}})
  if(NOT target)
    message(FATAL_ERROR "src/${folder} has no row in cmake/layers.tsv: add one (and one to the table of layers in docs/architecture.md)")
  endif()
  add_library(${target} STATIC ${arg_SOURCES})
  brenvo_layer_links(${folder})
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
  brenvo_batch_sources(${target})
endfunction()

# brenvo_backend_layers(): a library for each folder of src/backend, over the
# layers of its row, and brenvo_backend, the whole backend, for the programs
# and tests that use it. A folder of src/backend without a row, or a row
# without its folder, stops the configure step.
function(brenvo_backend_layers)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/backend/*)
  set(targets)
  foreach(entry IN LISTS entries)
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${entry})
      message(FATAL_ERROR "src/${entry}: the backend's files stand in the folders of its layers (cmake/layers.tsv)")
    endif()
    if(NOT entry IN_LIST BRENVO_LAYER_FOLDERS)
      message(FATAL_ERROR "src/${entry} has no row in cmake/layers.tsv: add one (and one to the table of layers in docs/architecture.md)")
    endif()
  endforeach()
  foreach(folder IN LISTS BRENVO_LAYER_FOLDERS)
    if(NOT folder MATCHES "^backend/")
      continue()
    endif()
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${folder})
      message(FATAL_ERROR "cmake/layers.tsv names src/${folder}, which is not there")
    endif()
    brenvo_layer(${folder})
    string(REPLACE "/" "_" key ${folder})
    list(APPEND targets ${BRENVO_LAYER_TARGET_${key}})
  endforeach()
  add_library(brenvo_backend INTERFACE)
  target_link_libraries(brenvo_backend INTERFACE ${targets})
  set(BRENVO_BACKEND_LAYERS ${targets} PARENT_SCOPE)
endfunction()

# brenvo_check_layer_document(): docs/architecture.md's table of layers (the
# rows between its "layers:begin" and "layers:end" marks, one "| `src/F/` |
# below |" per layer, the folders below in backquotes) says what
# cmake/layers.tsv says, row for row; else the configure step stops and
# shows the rows the document should have.
function(brenvo_check_layer_document)
  file(READ ${BRENVO_LAYER_DOCUMENT} text)
  string(FIND "${text}" "<!-- layers:begin -->" begin)
  string(FIND "${text}" "<!-- layers:end -->" end)
  if(begin EQUAL -1 OR end LESS begin)
    message(FATAL_ERROR "docs/architecture.md: the table of layers between <!-- layers:begin --> and <!-- layers:end --> is missing")
  endif()
  math(EXPR length "${end} - ${begin}")
  string(SUBSTRING "${text}" ${begin} ${length} table)
  string(REPLACE "\n" ";" lines "${table}")
  set(documented)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^\\| `src/([a-z_/]+)/` \\|([^|]*)\\|")
      continue()
    endif()
    set(folder ${CMAKE_MATCH_1})
    set(cell "${CMAKE_MATCH_2}")
    string(REGEX MATCHALL "`[a-z_/]+`" items "${cell}")
    set(below)
    foreach(item IN LISTS items)
      string(REGEX REPLACE "^`(.*[^/])/?`$" "\\1" item "${item}")
      list(APPEND below ${item})
    endforeach()
    list(JOIN below " " below)
    list(APPEND documented "${folder}: ${below}")
  endforeach()
  set(expected)
  set(rows)
  foreach(folder IN LISTS BRENVO_LAYER_FOLDERS)
    string(REPLACE "/" "_" key ${folder})
    set(below ${BRENVO_LAYER_BELOW_${key}})
    list(JOIN below " " below_text)
    list(APPEND expected "${folder}: ${below_text}")
    set(cells)
    foreach(b IN LISTS BRENVO_LAYER_BELOW_${key})
      list(APPEND cells "`${b}/`")
    endforeach()
    list(JOIN cells ", " cells)
    string(APPEND rows "  | `src/${folder}/` | ${cells} | ... |\n")
  endforeach()
  if(NOT documented STREQUAL expected)
    message(FATAL_ERROR "docs/architecture.md: its table of layers does not say what the build says "
      "(cmake/layers.tsv). Edit the table in docs/architecture.md (or the layers in cmake/layers.tsv) "
      "so that its rows, lowest first, read:\n${rows}")
  endif()
endfunction()

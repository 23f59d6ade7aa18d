# Batched compiles: a target's C++ files compiled a few at a time, each batch
# one generated file that includes them. Every file of a layer includes the
# same heavy headers (the standard library, the JSON library, GoogleTest,
# Qt); parsed once per batch instead of once per file, a build takes half the
# compile time or less, and the tests a third.
#
# The generated files name their sources relative to the source tree, found
# through -iquote (for quoted includes only, and no include of the program's
# own names a path that exists at the tree's top), so their text is the same
# in every clone and the compiler cache serves one clone's objects to another.
# Not -idirafter: its folders are system folders, where the compiler keeps
# every warning to itself.
# That is why CMake's own UNITY_BUILD, which writes absolute paths, is not
# used.
#
# A batch holds files of one folder, and is one translation unit: what a
# file keeps to itself (an anonymous namespace, a static function, a
# namespace alias) must not clash with what another file of its folder
# keeps, or the build fails with a redefinition or an ambiguous call.
# -DBRENVO_BATCH_SIZE=1 compiles each file on its own.
set(BRENVO_BATCH_SIZE 8 CACHE STRING "C++ files per compiled batch; 1: each file on its own")

# brenvo_batch_sources(TARGET [SIZE n]): replaces TARGET's C++ sources by
# batches. Generated sources and those marked SKIP_UNITY_BUILD_INCLUSION
# (for example a file that includes its own .moc) stay apart.
function(brenvo_batch_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SIZE" "")
  set(size ${BRENVO_BATCH_SIZE})
  if(arg_SIZE)
    set(size ${arg_SIZE})
  endif()
  if(size LESS_EQUAL 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched)
  foreach(src ${sources})
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${path} NORMALIZE in_tree)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE in_build)
    get_source_file_property(skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT in_tree OR in_build OR skip)
      continue()
    endif()
    list(APPEND batched ${path})
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  # A batch holds files of one folder only: a feature's files share most of
  # their headers, and a file's private names need only differ from those of
  # the other files of its folder. A folder of more than SIZE files is split
  # into batches of about equal size.
  # A file's BRENVO_BATCH_GROUP (a name) puts it into batches of its own
  # within its folder: files that do not include what changes often (the
  # window's whole port) then do not compile again with those that do.
  set(keys)
  foreach(path ${batched})
    get_filename_component(folder ${path} DIRECTORY)
    get_source_file_property(group ${path} BRENVO_BATCH_GROUP)
    if(group)
      string(APPEND folder "#${group}")
    endif()
    list(APPEND keys ${folder})
  endforeach()
  set(folders ${keys})
  list(REMOVE_DUPLICATES folders)
  set(outputs)
  set(index 0)
  foreach(folder ${folders})
    set(members)
    foreach(path key IN ZIP_LISTS batched keys)
      if(key STREQUAL folder)
        list(APPEND members ${path})
      endif()
    endforeach()
    list(LENGTH members count)
    math(EXPR batches "(${count} + ${size} - 1) / ${size}")
    math(EXPR last "${batches} - 1")
    foreach(batch RANGE ${last})
      # Files [batch * count / batches, (batch + 1) * count / batches): neighbours
      # by name, and batches that differ by one file at most.
      math(EXPR first "${batch} * ${count} / ${batches}")
      math(EXPR stop "(${batch} + 1) * ${count} / ${batches} - 1")
      set(text "")
      foreach(at RANGE ${first} ${stop})
        list(GET members ${at} path)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
        string(APPEND text "#include \"${relative}\"\n")
      endforeach()
      set(output ${CMAKE_CURRENT_BINARY_DIR}/batches/${target}/batch_${index}.cpp)
      # Written only when its text changes, so configuring again rebuilds nothing.
      file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
      list(APPEND outputs ${output})
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  # The batched files leave the target's own list (not their properties,
  # which a file shared with another target would carry there too).
  set(kept)
  foreach(src ${sources})
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
    if(NOT path IN_LIST batched)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${outputs})
  target_compile_options(${target} PRIVATE "SHELL:-iquote ${CMAKE_SOURCE_DIR}")
endfunction()

# The unity build (QW_UNITY): every library and program of more than one
# source is compiled a batch of QW_UNITY_BATCH sources at a time.  A batch is
# a file of #include lines in the build folder, written at configure time;
# it names the sources by their paths from the project root, so that the
# compiler cache (whose base folder makes the checkout's own path relative)
# serves one checkout's batches to another, as it does single sources.
# CMake's own UNITY_BUILD writes absolute paths, which no other checkout hits.
#
# Files of one batch share a compilation unit: two of them must not give one
# name to two different file-local things (anonymous namespaces, statics,
# macros).  scripts/unity-clashes.sh names the files of each batch that does.
# A source listed in QW_UNITY_ALONE (paths from the project root), or with
# compile settings of its own (source file properties), is compiled alone.
set(QW_UNITY_ALONE "" CACHE STRING "Sources compiled on their own in the unity build")

# The targets of a folder and of the folders below it.
function(qw_unity_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qw_unity_collect_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Replaces the project's own sources of a target by batches of them.
# Generated sources (in the build folder) and generator expressions stay as
# they are.
function(qw_unity_batch_target target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched "")
  set(kept "")
  foreach(src ${sources})
    if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.cpp$")
      list(APPEND kept ${src})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} NORMALIZE generated)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${path} NORMALIZE ours)
    if(generated OR NOT ours)
      list(APPEND kept ${src})
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
    # A source with settings of its own keeps them: it is compiled alone.
    set(own_settings "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                     SKIP_UNITY_BUILD_INCLUSION)
      get_source_file_property(value ${src} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(own_settings ${property})
      endif()
    endforeach()
    if(own_settings OR relative IN_LIST QW_UNITY_ALONE)
      list(APPEND kept ${path})
    else()
      list(APPEND batched ${relative})
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  list(SORT batched)
  set(batch_files "")
  set(index 0)
  set(start 0)
  while(start LESS count)
    math(EXPR remaining "${count} - ${start}")
    set(size ${QW_UNITY_BATCH})
    if(remaining LESS size)
      set(size ${remaining})
    endif()
    list(SUBLIST batched ${start} ${size} members)
    set(text "/* Written by cmake/QWunity.cmake: these sources compiled as one. */\n")
    foreach(member ${members})
      string(APPEND text "#include \"${member}\"\n")
    endforeach()
    set(batch_file ${PROJECT_BINARY_DIR}/unity/${target}/batch${index}.cpp)
    file(CONFIGURE OUTPUT ${batch_file} CONTENT "${text}")
    list(APPEND batch_files ${batch_file})
    # A batch depends on its members: CMake's scan of the includes sees them.
    math(EXPR index "${index} + 1")
    math(EXPR start "${start} + ${size}")
  endwhile()
  # Batches left from a configuration with more sources go (the clash check
  # reads every batch of the folder).
  file(GLOB stale ${PROJECT_BINARY_DIR}/unity/${target}/batch*.cpp)
  list(REMOVE_ITEM stale ${batch_files})
  if(stale)
    file(REMOVE ${stale})
  endif()
  # GCC takes every file a compilation unit includes for a header, and warns
  # of a class there with a member of a file-local type (which only a header
  # shared by several units could get wrong): in a batch that is each source.
  set_source_files_properties(${batch_files} TARGET_DIRECTORY ${target} PROPERTIES
                              COMPILE_OPTIONS "-Wno-subobject-linkage")
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# Batches the sources of every library and program of the project.
function(qw_unity_build)
  qw_unity_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE|SHARED_LIBRARY)$")
      qw_unity_batch_target(${target})
    endif()
  endforeach()
endfunction()

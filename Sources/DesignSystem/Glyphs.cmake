# Builds the icon glyphs into the UI library's resources: the symbol table, our own glyphs, and the
# Phosphor glyphs that the table names, read from the npm package installed by
# scripts/install-deps.sh. Nothing is downloaded here.
set(TESSARUNE_PHOSPHOR_DIR "${CMAKE_SOURCE_DIR}/node_modules/@phosphor-icons/core/assets"
    CACHE PATH "The assets folder of the @phosphor-icons/core npm package")
set(_glyph_dir "${CMAKE_SOURCE_DIR}/Sources/DesignSystem/Resources")
set(_table "${_glyph_dir}/symbols.tsv")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_table}")

if(NOT EXISTS "${TESSARUNE_PHOSPHOR_DIR}/regular")
  message(FATAL_ERROR "The icon glyphs of @phosphor-icons/core are missing from ${TESSARUNE_PHOSPHOR_DIR}: "
                      "run scripts/install-deps.sh (it runs npm ci in the source folder).")
endif()

file(STRINGS "${_table}" _lines ENCODING UTF-8)
set(_files "${_table}")
set_source_files_properties("${_table}" PROPERTIES QT_RESOURCE_ALIAS "symbols.tsv")
set(_seen)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^#" OR _line STREQUAL "")
    continue()
  endif()
  if(NOT _line MATCHES "^([^\t]+)\t([^\t]+)$")
    message(FATAL_ERROR "symbols.tsv: malformed line: ${_line}")
  endif()
  set(_name "${CMAKE_MATCH_1}")
  set(_glyph "${CMAKE_MATCH_2}")
  if(_glyph MATCHES "^@(.+)$")
    set(_file "${_glyph_dir}/glyphs/${CMAKE_MATCH_1}.svg")
    set(_alias "glyphs/own/${CMAKE_MATCH_1}.svg")
  else()
    string(REPLACE "." ";" _components "${_name}")
    if("fill" IN_LIST _components)
      set(_file "${TESSARUNE_PHOSPHOR_DIR}/fill/${_glyph}-fill.svg")
      set(_alias "glyphs/phosphor/fill/${_glyph}.svg")
    else()
      set(_file "${TESSARUNE_PHOSPHOR_DIR}/regular/${_glyph}.svg")
      set(_alias "glyphs/phosphor/regular/${_glyph}.svg")
    endif()
  endif()
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "symbols.tsv: the glyph of ${_name} is missing: ${_file}")
  endif()
  if(_alias IN_LIST _seen)
    continue()
  endif()
  list(APPEND _seen "${_alias}")
  list(APPEND _files "${_file}")
  set_source_files_properties("${_file}" PROPERTIES QT_RESOURCE_ALIAS "${_alias}")
endforeach()

qt_add_resources(tessarune_ui "tessarune_glyphs" PREFIX "/tessarune" FILES ${_files})

# Every other Phosphor glyph too, regular and fill, so that every name of the icon picker's symbol
# list draws (the fill glyph keeps its name without "-fill", as above).
file(GLOB _regular_glyphs "${TESSARUNE_PHOSPHOR_DIR}/regular/*.svg")
file(GLOB _fill_glyphs "${TESSARUNE_PHOSPHOR_DIR}/fill/*-fill.svg")
set(_all_glyph_files)
foreach(_weight regular fill)
  if(_weight STREQUAL "fill")
    set(_files_of_weight ${_fill_glyphs})
  else()
    set(_files_of_weight ${_regular_glyphs})
  endif()
  foreach(_file IN LISTS _files_of_weight)
    get_filename_component(_base "${_file}" NAME_WE)
    string(REGEX REPLACE "-fill$" "" _base "${_base}")
    set(_alias "glyphs/phosphor/${_weight}/${_base}.svg")
    if(_alias IN_LIST _seen)
      continue()
    endif()
    list(APPEND _all_glyph_files "${_file}")
    set_source_files_properties("${_file}" PROPERTIES QT_RESOURCE_ALIAS "${_alias}")
  endforeach()
endforeach()

# The icon picker's symbol list, generated from the table and the package's icon list with its tags.
add_executable(symbol_list_generator ${CMAKE_SOURCE_DIR}/Tools/SymbolListGenerator.cpp)
target_link_libraries(symbol_list_generator PRIVATE Qt6::Core)
set(_phosphor_index "${TESSARUNE_PHOSPHOR_DIR}/../dist/index.mjs")
set(_symbol_list "${CMAKE_BINARY_DIR}/generated/symbol-list.txt")
add_custom_command(OUTPUT "${_symbol_list}"
  COMMAND symbol_list_generator "${_table}" "${_phosphor_index}" "${TESSARUNE_PHOSPHOR_DIR}/regular" "${_symbol_list}"
  DEPENDS symbol_list_generator "${_table}" "${_phosphor_index}"
  COMMENT "Generating the symbol list"
  VERBATIM)
set_source_files_properties("${_symbol_list}" PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS "symbol-list.txt")
qt_add_resources(tessarune_ui "tessarune_symbol_list" PREFIX "/tessarune" FILES "${_symbol_list}" ${_all_glyph_files})

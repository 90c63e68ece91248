# Build helpers shared by every target of the project.

# The hosted address must be an absolute http(s) URL: anything else would make
# the main window load nothing useful, so it fails the configure step.
function(velmar_check_app_url url)
  if(NOT url MATCHES "^https?://[^/?#@:]+(:[0-9]+)?([/?#].*)?$")
    message(FATAL_ERROR
      "VELMAR_APP_URL must be an absolute https:// or http:// URL with a host, "
      "for example https://app.velmar.kr/ (got \"${url}\")")
  endif()
endfunction()

# velmar_embed(<target> NAMESPACE <ns> FILES <name>=<path>...)
# Turns each file into `std::span<const unsigned char> <ns>::<name>()` and a
# `std::string_view <ns>::<name>_text()`, compiled into the static library <target>.
function(velmar_embed target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER" "FILES" ${ARGN})
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded/${target}")
  set(args)
  set(deps)
  foreach(entry IN LISTS ARG_FILES)
    string(REPLACE "=" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    list(APPEND args "${name}=${path}")
    list(APPEND deps "${path}")
  endforeach()
  add_custom_command(
    OUTPUT "${out_dir}/${ARG_HEADER}.hpp" "${out_dir}/${ARG_HEADER}.cpp"
    COMMAND velmar_embed_tool "${out_dir}" "${ARG_HEADER}" "${ARG_NAMESPACE}" ${args}
    DEPENDS velmar_embed_tool ${deps}
    COMMENT "Embedding ${ARG_HEADER}"
    VERBATIM)
  add_library(${target} STATIC "${out_dir}/${ARG_HEADER}.cpp")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# velmar_app_config(<target> URL <url> [VERSION <text>])
# The one generated file that differs between the product and its test builds.
function(velmar_app_config target)
  cmake_parse_arguments(ARG "" "URL;VERSION" "" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}")
  endif()
  set(VELMAR_GENERATED_URL "${ARG_URL}")
  set(VELMAR_GENERATED_VERSION "${ARG_VERSION}")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}/app_config.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/src/context/app_config.cpp.in" "${out}" @ONLY)
  add_library(${target} OBJECT "${out}")
  target_link_libraries(${target} PRIVATE velmar_context)
endfunction()

# velmar_executable(<name> CONFIG <app config target>)
# The application binary: the same entry point and libraries for every build.
function(velmar_executable name)
  cmake_parse_arguments(ARG "" "CONFIG" "" ${ARGN})
  add_executable(${name} "${PROJECT_SOURCE_DIR}/src/main.cpp")
  target_link_libraries(${name} PRIVATE ${ARG_CONFIG} velmar_shell velmar_platform_gtk)
endfunction()

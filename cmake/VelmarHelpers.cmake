# Build helpers shared by every target of the project.

# The hosted address must be an absolute http(s) URL in the form the shell's own
# URL parser writes it; anything else fails the configure step. The parser is
# compiled and run once per distinct address.
function(velmar_check_app_url url)
  if(url STREQUAL "${VELMAR_CHECKED_APP_URL}")
    return()
  endif()
  find_package(ICU REQUIRED COMPONENTS uc)
  # try_run pastes ARGS into a command line, so the address goes by environment.
  set(ENV{VELMAR_CHECK_URL} "${url}")
  # The checker may run under the sanitizer flags of the asan preset.
  set(ENV{ASAN_OPTIONS} "detect_leaks=0")
  try_run(run_result compile_result
    SOURCES "${PROJECT_SOURCE_DIR}/tools/check_url.cpp" "${PROJECT_SOURCE_DIR}/src/base/url.cpp"
            "${PROJECT_SOURCE_DIR}/src/base/utf8.cpp"
    CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${PROJECT_SOURCE_DIR}/src"
    LINK_LIBRARIES ICU::uc
    CXX_STANDARD 20
    COMPILE_OUTPUT_VARIABLE compile_output
    RUN_OUTPUT_VARIABLE reason)
  if(NOT compile_result)
    message(FATAL_ERROR "Cannot build the URL checker:\n${compile_output}")
  endif()
  if(NOT run_result EQUAL 0)
    message(FATAL_ERROR
      "VELMAR_APP_URL must be an absolute https:// or http:// URL in normalised form, "
      "for example https://app.velmar.kr/ (got \"${url}\": ${reason})")
  endif()
  set(VELMAR_CHECKED_APP_URL "${url}" CACHE INTERNAL "the last VELMAR_APP_URL that passed")
endfunction()

# velmar_cpp_string(<out var> <text>): <text> as a C++ string literal.
function(velmar_cpp_string out text)
  if(text MATCHES "[\n\r]")
    message(FATAL_ERROR "A line break cannot be compiled in: \"${text}\"")
  endif()
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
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
    # Ninja creates output folders by itself; Makefiles and others do not.
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${out_dir}"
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
  velmar_cpp_string(VELMAR_GENERATED_URL "${ARG_URL}")
  velmar_cpp_string(VELMAR_GENERATED_VERSION "${ARG_VERSION}")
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

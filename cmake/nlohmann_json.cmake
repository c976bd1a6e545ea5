# nlohmann/json from Debian's nlohmann-json3-dev (header-only), as the target
# quorvane_nlohmann_json. Its headers are reached through a folder of the
# build tree that holds only a link to them, never through /usr/include
# itself: for the MinGW-w64 build that folder would put Linux's C headers
# before MinGW's own.
find_path(QUORVANE_NLOHMANN_JSON_DIR nlohmann/json.hpp
  PATHS /usr/include /usr/local/include
  NO_CMAKE_FIND_ROOT_PATH
  DOC "The folder that holds nlohmann/json.hpp (Debian: nlohmann-json3-dev)")
if(NOT QUORVANE_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (tools/install-build-deps.sh)")
endif()
set(quorvane_json_include ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${quorvane_json_include})
if(NOT EXISTS ${quorvane_json_include}/nlohmann)
  file(CREATE_LINK ${QUORVANE_NLOHMANN_JSON_DIR}/nlohmann ${quorvane_json_include}/nlohmann SYMBOLIC COPY_ON_ERROR)
endif()
add_library(quorvane_nlohmann_json INTERFACE)
target_include_directories(quorvane_nlohmann_json SYSTEM INTERFACE ${quorvane_json_include})
# Exceptions for a wrong parameter's type, as the server answers them; the
# implicit conversions of a json value stay off.
target_compile_definitions(quorvane_nlohmann_json INTERFACE JSON_USE_IMPLICIT_CONVERSIONS=0)

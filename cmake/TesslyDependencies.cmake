# The C and C++ libraries Tessly links, as one set of targets whatever the
# platform: Debian's packages on Linux; on Windows the kit's static SQLite,
# libcurl (Schannel) and md4c, and spdlog/fmt header-only.
#   tessly_dep_sqlite3, tessly_dep_md4c_html, tessly_dep_spdlog, tessly_dep_curl
# spdlog: compiled by us from its headers on both (fmt header-only).
# On Linux tessly_dep_curl carries only the headers: the update check loads
# libcurl when it first runs. On Windows it is linked (static, no DLL to ship).

add_library(tessly_dep_sqlite3 INTERFACE)
add_library(tessly_dep_md4c_html INTERFACE)
add_library(tessly_dep_curl INTERFACE)

if(WIN32)
  # The kit's deps/ folder (or any prefix with the same layout).
  set(TESSLY_WINDOWS_DEPS "" CACHE PATH "Prefix holding static SQLite, libcurl and md4c for Windows")
  if(TESSLY_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TESSLY_WINDOWS_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${TESSLY_WINDOWS_DEPS})
  endif()

  find_path(SQLITE3_INCLUDE_DIR sqlite3.h REQUIRED)
  find_library(SQLITE3_LIBRARY NAMES libsqlite3.a sqlite3 REQUIRED)
  target_include_directories(tessly_dep_sqlite3 INTERFACE ${SQLITE3_INCLUDE_DIR})
  target_link_libraries(tessly_dep_sqlite3 INTERFACE ${SQLITE3_LIBRARY})

  find_package(md4c CONFIG REQUIRED)
  target_link_libraries(tessly_dep_md4c_html INTERFACE md4c::md4c-html)

  find_package(CURL CONFIG REQUIRED)
  target_link_libraries(tessly_dep_curl INTERFACE CURL::libcurl)
  target_compile_definitions(tessly_dep_curl INTERFACE TESSLY_CURL_LINKED=1)

  # spdlog and fmt from the build host's headers, copied into a folder of the
  # build's own: the host's /usr/include must never be on the cross compiler's
  # include path. fmt is header-only; spdlog is compiled in one file of ours
  # (src/common/spdlog_build.cpp says why). The log file's name goes to the C
  # runtime as UTF-16, so a folder named in Chinese works whatever the code page.
  set(TESSLY_HOST_HEADERS "/usr/include" CACHE PATH "Where the spdlog/ and fmt/ headers are copied from")
  set(header_copy ${CMAKE_BINARY_DIR}/header-only)
  foreach(lib spdlog fmt)
    if(NOT EXISTS ${TESSLY_HOST_HEADERS}/${lib})
      message(FATAL_ERROR "${TESSLY_HOST_HEADERS}/${lib} is missing (Debian: libspdlog-dev libfmt-dev)")
    endif()
    file(COPY ${TESSLY_HOST_HEADERS}/${lib} DESTINATION ${header_copy})
  endforeach()
  add_library(tessly_dep_spdlog STATIC ${CMAKE_SOURCE_DIR}/src/common/spdlog_build.cpp)
  target_include_directories(tessly_dep_spdlog SYSTEM PUBLIC ${header_copy})
  target_compile_definitions(tessly_dep_spdlog PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY
    SPDLOG_WCHAR_FILENAMES)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
  target_link_libraries(tessly_dep_sqlite3 INTERFACE PkgConfig::SQLITE3)

  # Only its header: the help loads libmd4c-html.so.0 when it is first opened.
  pkg_check_modules(MD4C_HTML REQUIRED md4c-html)
  target_include_directories(tessly_dep_md4c_html SYSTEM INTERFACE ${MD4C_HTML_INCLUDE_DIRS})

  find_package(CURL REQUIRED)
  target_include_directories(tessly_dep_curl INTERFACE ${CURL_INCLUDE_DIRS})

  # Compiled into the program from Debian's headers, as on Windows: the
  # shared libspdlog and libfmt would stay resident whole (about 0.6 MB) for
  # the few functions the log uses.
  foreach(lib spdlog fmt)
    if(NOT EXISTS /usr/include/${lib})
      message(FATAL_ERROR "/usr/include/${lib} is missing (Debian: libspdlog-dev libfmt-dev)")
    endif()
  endforeach()
  add_library(tessly_dep_spdlog STATIC ${CMAKE_SOURCE_DIR}/src/common/spdlog_build.cpp)
  target_compile_definitions(tessly_dep_spdlog PUBLIC SPDLOG_COMPILED_LIB SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
  target_compile_options(tessly_dep_spdlog PRIVATE $<$<CONFIG:Release>:-Os>)
  find_package(Threads REQUIRED)
  target_link_libraries(tessly_dep_spdlog PUBLIC Threads::Threads)
endif()

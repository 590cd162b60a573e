# Builds the page (TypeScript, Preact, CodeMirror; bundled by esbuild) and compiles its files into
# ondrel_app (included from src/app/CMakeLists.txt). Needs Node.js 20.19 or newer
# (scripts/install-deps.sh installs it) and the packages of package-lock.json, which the build
# installs itself the first time and whenever the lockfile changes.
find_program(ONDREL_NODE node REQUIRED)
execute_process(COMMAND "${ONDREL_NODE}" -p "process.versions.node" OUTPUT_VARIABLE ondrel_node_version
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(ondrel_node_version VERSION_LESS 20.19)
  message(FATAL_ERROR "Node.js ${ondrel_node_version} is too old for the page build (20.19 or newer); run scripts/install-deps.sh")
endif()

set(ondrel_page_root "${PROJECT_SOURCE_DIR}")
set(ondrel_page_bundle_cpp "${CMAKE_CURRENT_BINARY_DIR}/generated/page_bundle_files.cpp")
set(ondrel_page_out "${CMAKE_BINARY_DIR}/page")
set(ondrel_page_deps_stamp "${CMAKE_BINARY_DIR}/page-deps.stamp")
file(GLOB_RECURSE ondrel_page_files CONFIGURE_DEPENDS
  "${CMAKE_CURRENT_SOURCE_DIR}/page/*.html" "${CMAKE_CURRENT_SOURCE_DIR}/page/*.ts" "${CMAKE_CURRENT_SOURCE_DIR}/page/*.tsx"
  "${CMAKE_CURRENT_SOURCE_DIR}/page/*.css" "${CMAKE_CURRENT_SOURCE_DIR}/page/*.mjs")

add_custom_command(OUTPUT "${ondrel_page_deps_stamp}"
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/page-deps.sh" "${ondrel_page_deps_stamp}"
  DEPENDS "${ondrel_page_root}/package.json" "${ondrel_page_root}/package-lock.json"
  COMMENT "Installing the page's npm packages"
  VERBATIM)
add_custom_command(OUTPUT "${ondrel_page_bundle_cpp}" "${ondrel_page_out}/app.js"
  COMMAND "${ONDREL_NODE}" "${CMAKE_CURRENT_SOURCE_DIR}/page/build.mjs" --out "${ondrel_page_out}"
    --cpp "${ondrel_page_bundle_cpp}" --product Ondrel --version "${PROJECT_VERSION}"
  DEPENDS ${ondrel_page_files} "${ondrel_page_deps_stamp}"
  WORKING_DIRECTORY "${ondrel_page_root}"
  COMMENT "Bundling the page"
  VERBATIM)
add_custom_target(ondrel_page DEPENDS "${ondrel_page_bundle_cpp}")
target_sources(ondrel_app PRIVATE "${ondrel_page_bundle_cpp}")

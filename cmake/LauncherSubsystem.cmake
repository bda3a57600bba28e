# launcher_subsystem(<name>): the library launcher_<name> of every .cpp in
# the calling folder, so that adding a file needs no edit here.
function(launcher_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(launcher_${name} STATIC ${sources})
  target_include_directories(launcher_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(launcher_${name} PUBLIC launcher_core ${ARGN})
endfunction()

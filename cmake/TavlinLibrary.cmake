# tavlin_library(NAME [PUBLIC LIB...] [PRIVATE LIB...]): a static library of every .cpp in the calling
# folder. Several developers add files to one subsystem at once, so the folders list their sources by
# glob. PUBLIC names the libraries whose headers the folder's own headers include; PRIVATE those
# that only its sources include, and the backend whose functions implement the platform calls it
# makes (platform/profile.h, for one, is a set of functions the POSIX backend defines).
function(tavlin_library name)
  cmake_parse_arguments(L "" "" "PUBLIC;PRIVATE" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavlin_library(${name}): say PUBLIC or PRIVATE before ${L_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_PUBLIC})
  endif()
endfunction()

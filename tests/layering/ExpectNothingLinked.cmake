# Fails when LINKED (the display or sound libraries a library links) is not empty.
if(LINKED)
  message(FATAL_ERROR "links ${LINKED}")
endif()
message(STATUS "links no display or sound library")

# Embeds binary files into the program as raw data addressed by numeric id.
# resources/CMakeLists.txt calls zt_embed_resource(<id> <file>) for each one.
set_property(GLOBAL PROPERTY ZT_RESOURCE_IDS "")

function(zt_embed_resource id file)
  get_filename_component(abs ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ZT_RESOURCE_IDS ${id})
  set_property(GLOBAL PROPERTY ZT_RESOURCE_FILE_${id} ${abs})
endfunction()

function(zt_generate_resources out)
  get_property(ids GLOBAL PROPERTY ZT_RESOURCE_IDS)
  set(files)
  set(args)
  foreach(id IN LISTS ids)
    get_property(f GLOBAL PROPERTY ZT_RESOURCE_FILE_${id})
    list(APPEND files ${f})
    list(APPEND args "${id}=${f}")
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DENTRIES=${args}" -P ${CMAKE_SOURCE_DIR}/cmake/WriteResources.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/WriteResources.cmake ${CMAKE_SOURCE_DIR}/resources/CMakeLists.txt
    COMMENT "Embedding resources"
    VERBATIM)
endfunction()

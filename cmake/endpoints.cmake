# Addresses of the maker's service and site, kept in one place. The defaults
# are names under localhost (both HTTP clients reach them on the loopback
# address without a lookup), so a build that was not given the real ones
# talks to nobody else.
set(BRENVO_SERVICE_HOST "update.brenvo.localhost" CACHE STRING
  "Host name of the maker's API service (the API is https://<host>/api)")
set(BRENVO_SITE_ROOT "https://www.brenvo.localhost/" CACHE STRING
  "The maker's site root, ending in /")
set(BRENVO_DOWNLOAD_PAGE "" CACHE STRING
  "The maker's download page (empty: the site root followed by download)")
set(BRENVO_HELP_DOCS "" CACHE STRING
  "The help documents of this product (empty: the site root followed by books/brenvo/)")
# Derived here rather than in the cache defaults, so a changed site root moves them along.
set(_brenvo_download_page "${BRENVO_DOWNLOAD_PAGE}")
if(_brenvo_download_page STREQUAL "")
  set(_brenvo_download_page "${BRENVO_SITE_ROOT}download")
endif()
set(_brenvo_help_docs "${BRENVO_HELP_DOCS}")
if(_brenvo_help_docs STREQUAL "")
  set(_brenvo_help_docs "${BRENVO_SITE_ROOT}books/brenvo/")
endif()

if(NOT BRENVO_SERVICE_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "BRENVO_SERVICE_HOST must be a bare host name, got '${BRENVO_SERVICE_HOST}'")
endif()
foreach(address BRENVO_SITE_ROOT _brenvo_download_page _brenvo_help_docs)
  if(NOT ${address} MATCHES "^https?://[^\"\\\\ ]+$")
    message(FATAL_ERROR "${address} must be an http or https address, got '${${address}}'")
  endif()
endforeach()

# Only the file that hands them out sees them, so changing one rebuilds one file.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/core/endpoints.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  "BRENVO_SERVICE_HOST=\"${BRENVO_SERVICE_HOST}\""
  "BRENVO_SITE_ROOT=\"${BRENVO_SITE_ROOT}\""
  "BRENVO_DOWNLOAD_PAGE=\"${_brenvo_download_page}\""
  "BRENVO_HELP_DOCS=\"${_brenvo_help_docs}\"")

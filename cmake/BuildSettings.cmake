# Build settings shared with the web UI build (web/vite.config.ts): the
# account service address comes from TAVRELIN_ACCOUNT_SERVICE_URL when set,
# else from config/build-settings.json.
set(_settings_file "${CMAKE_SOURCE_DIR}/config/build-settings.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_settings_file}")
set(TAVRELIN_ACCOUNT_SERVICE_URL "")
if(DEFINED ENV{TAVRELIN_ACCOUNT_SERVICE_URL})
  set(TAVRELIN_ACCOUNT_SERVICE_URL "$ENV{TAVRELIN_ACCOUNT_SERVICE_URL}")
elseif(EXISTS "${_settings_file}")
  file(READ "${_settings_file}" _settings_json)
  string(JSON TAVRELIN_ACCOUNT_SERVICE_URL ERROR_VARIABLE _settings_error GET "${_settings_json}" accountServiceUrl)
  if(_settings_error)
    set(TAVRELIN_ACCOUNT_SERVICE_URL "")
  endif()
endif()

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

# The update feed and the minisign public key its packages are signed with:
# TAVRELIN_UPDATE_FEED_URL / TAVRELIN_UPDATE_PUBLIC_KEY when set, else the
# settings file.
foreach(_pair "TAVRELIN_UPDATE_FEED_URL;updateFeedUrl" "TAVRELIN_UPDATE_PUBLIC_KEY;updatePublicKey")
  list(GET _pair 0 _var)
  list(GET _pair 1 _member)
  set(${_var} "")
  if(DEFINED ENV{${_var}})
    set(${_var} "$ENV{${_var}}")
  elseif(EXISTS "${_settings_file}")
    file(READ "${_settings_file}" _settings_json)
    string(JSON ${_var} ERROR_VARIABLE _settings_error GET "${_settings_json}" ${_member})
    if(_settings_error)
      set(${_var} "")
    endif()
  endif()
endforeach()

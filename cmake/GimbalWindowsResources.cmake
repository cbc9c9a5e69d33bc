# What both Windows programs carry besides their code: the file properties
# (company, product, version, copyright) and a manifest, written here from
# the project's version so that no resource file repeats it.
enable_language(RC)
set(GIMBAL_COMPANY "QUORVANTI")
set(GIMBAL_PRODUCT "QUORVANTI Gimbal Tool")
set(GIMBAL_COPYRIGHT "Copyright (C) 2026 QUORVANTI")

# gimbal_version_resource(PROGRAM DESCRIPTION OUT): writes PROGRAM's version
# block, a script to #include in its .rc, and sets OUT to its path.
function(gimbal_version_resource program description out)
  set(gimbal_program ${program})
  set(gimbal_description ${description})
  set(path ${CMAKE_CURRENT_BINARY_DIR}/${program}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/res/version_info.rc.in ${path} @ONLY)
  set(${out} ${path} PARENT_SCOPE)
endfunction()

# gimbal_manifest(SOURCE OUT): SOURCE (a .manifest.in) with the version filled
# in, in the current binary directory; sets OUT to its path.
function(gimbal_manifest source out)
  get_filename_component(name ${source} NAME_WLE)
  set(path ${CMAKE_CURRENT_BINARY_DIR}/${name})
  configure_file(${source} ${path} @ONLY)
  set(${out} ${path} PARENT_SCOPE)
endfunction()

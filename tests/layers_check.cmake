# Fails when code below the windows includes the dialog layer: the link stops
# calls into it, but a header of constants alone would slip through.
#   cmake -DROOT=<source dir> -P layers_check.cmake
set(below_dialog core/device core/link core/firmware core/upgrade core/calibration
    core/serial core/runtime core/ops core/files core/crypto apps/gimbalctl sim web/wasm)
set(faults "")
foreach(dir IN LISTS below_dialog)
  file(GLOB_RECURSE sources "${ROOT}/${dir}/*.cpp" "${ROOT}/${dir}/*.h")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"core/(dialog/|res/dialog_layout)")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH name "${ROOT}" "${source}")
      string(APPEND faults "${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "the device layer and its front ends reach the dialog layer:\n${faults}")
endif()

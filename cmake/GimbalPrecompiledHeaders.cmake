# A clean build (CI, the sanitizer builds, a new developer's first build)
# spends most of its time parsing the same standard, GoogleTest and Qt
# headers again in every file; with these each target parses them once.
# Turn it off where a compiler cache is not set up for precompiled headers.
option(GIMBAL_PCH "Precompile the headers most files include" ON)

set(GIMBAL_PCH_STD <algorithm> <array> <chrono> <cstdint> <cstdio> <functional> <map> <memory>
    <optional> <ostream> <string> <string_view> <utility> <vector>)
set(GIMBAL_PCH_TESTS ${GIMBAL_PCH_STD} <gtest/gtest.h> <filesystem> <fstream> <thread>)
set(GIMBAL_PCH_QT ${GIMBAL_PCH_STD} <QApplication> <QGroupBox> <QLabel> <QLineEdit> <QPainter>
    <QPushButton> <QString> <QWidget>)

# gimbal_precompile(TARGET HEADERS...): TARGET's files start from HEADERS.
function(gimbal_precompile target)
  if(GIMBAL_PCH AND NOT EMSCRIPTEN)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# gimbal_precompile_like(TARGET DONOR): TARGET, built with DONOR's flags,
# takes DONOR's precompiled headers instead of making its own.
function(gimbal_precompile_like target donor)
  if(GIMBAL_PCH AND NOT EMSCRIPTEN AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endif()
endfunction()

# The tests take theirs from clang alone: g++ 12 loses the system-header
# exemption for what comes from a precompiled header, and then reports its own
# std::string inlines in test tables as -Warray-bounds faults.
function(gimbal_precompile_tests target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    gimbal_precompile(${target} ${ARGN})
  endif()
endfunction()

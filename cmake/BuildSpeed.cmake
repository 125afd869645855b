# Build time. Each library compiles the Qt headers its sources use most once (a precompiled
# header) and, with KOVO_UNITY_BUILD, its sources in batches; the test programs share one
# precompiled header. A library that links only Qt Core and Sql gets only their headers, so
# the precompiled header never lets a window reach a layer that knows none.
option(KOVO_UNITY_BUILD "Compile each library's sources in batches" ON)
# Both off, every source compiles on its own with only the headers it includes: a missing
# include stops the build (the sanitizer build of scripts/test.sh).
option(KOVO_PRECOMPILED_HEADERS "Precompile the Qt headers used most" ON)
set(KOVO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")

# ccache caches compilations that use a precompiled header only with these allowances; clang
# must also leave the time stamp out of the header.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()

set(kovo_pch_core
  <QByteArray> <QDate> <QDateTime> <QHash> <QList> <QObject> <QRegularExpression> <QString>
  <QStringList> <QVariant> <QVector> <functional> <memory> <optional> <stdexcept>)
set(kovo_pch_widgets ${kovo_pch_core}
  <QApplication> <QCheckBox> <QColor> <QDialog> <QFont> <QLabel> <QLineEdit> <QPainter>
  <QPushButton> <QWidget>)

# kovo_build_fast(<target> [CORE] [NO_UNITY]): the precompiled header of a library (CORE: one
# that links no Qt Widgets) and its sources in batches (not with NO_UNITY).
function(kovo_build_fast target)
  cmake_parse_arguments(F "CORE;NO_UNITY" "" "" ${ARGN})
  if(KOVO_PRECOMPILED_HEADERS AND F_CORE)
    target_precompile_headers(${target} PRIVATE ${kovo_pch_core})
  elseif(KOVO_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${kovo_pch_widgets})
  endif()
  if(KOVO_UNITY_BUILD AND NOT F_NO_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${KOVO_UNITY_BATCH_SIZE})
  endif()
endfunction()

# The libraries are static, as the programs ship. scripts/test.sh builds them shared: each of
# the fifty test programs then links a few small libraries instead of a copy of the whole tree.
option(BUILD_SHARED_LIBS "Build the project's libraries as shared libraries (test builds)" OFF)

# GCC's builds link with gold (part of binutils) instead of the default linker, which takes
# about three times as long over the debug information of a test program.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold KOVO_HAVE_GOLD)
  if(KOVO_HAVE_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()

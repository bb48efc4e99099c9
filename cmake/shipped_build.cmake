# The build that is shipped: the Debian package and the Windows program are made from it, the
# benchmark measures it, and scripts/test and scripts/demo build it in build/. It is CMake's
# Release type, which a build directory configured without a type gets, and its flags are:
#   -O2 -DNDEBUG for the cycle's code, as Debian builds: CMake's -O3 makes larger code, which
#       costs the service resident memory, and no cycle measurably faster;
#   -Os for the libraries that run once or a few times a cycle (zv_seldom_run below);
#   no debug information (the package strips the programs in any case).
# Debug (the sanitizers) and RelWithDebInfo (ThreadSanitizer, fuzzing) are for finding faults and
# are never shipped.
set(ZV_SHIPPED_BUILD_TYPE Release)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE ${ZV_SHIPPED_BUILD_TYPE} CACHE STRING
      "Debug, Release (what is shipped), RelWithDebInfo or MinSizeRel" FORCE)
endif()
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

# What runs once or a few times a cycle (options, configuration, the site check, the schedule)
# is most of the program's own code and none of a cycle's time: built for size, it keeps the
# service smaller.
function(zv_seldom_run)
  foreach(target ${ARGN})
    target_compile_options(${target} PRIVATE $<$<CONFIG:${ZV_SHIPPED_BUILD_TYPE}>:-Os>)
  endforeach()
endfunction()

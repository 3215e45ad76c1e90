# Writes OUT, the header that tells --version which build it is:
#   cmake -DSOURCE=<source dir> -DRELEASE=<number> -DOUT=<file> -P build_id.cmake
# A build of a commit tagged v<RELEASE>, or of sources outside git (a release
# tarball), is the release; any other git checkout is a development build,
# named by its commit. OUT is rewritten only when it changes, so that a build
# with nothing new compiles nothing again.
set(build "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" describe --exact-match --tags --match "v${RELEASE}" HEAD
                    RESULT_VARIABLE untagged OUTPUT_QUIET ERROR_QUIET)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      set(build "development build, commit ${commit} with local changes")
    elseif(untagged)
      set(build "development build, commit ${commit}")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT "${OUT}" CONTENT "#define KORVALEN_BUILD \"${build}\"\n")

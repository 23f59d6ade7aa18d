# The compiler's warnings for every file of the project's own: the Linux, the
# checked and the Windows builds alike. The toolkits' headers come in as system
# headers (imported targets), so what warns is ours.
#
# Unused parameters are left unsaid: the platform layer's interfaces and the
# window's callbacks take arguments that one implementation or another has no
# use for. Missing field initializers too: g++ before 14 counts a designated
# initializer that leaves members to their defaults, which is what the tests'
# fault settings and many records are written as, as a missing one.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# The test command builds with this on, so that a new warning fails the run
# instead of scrolling by; a build for use keeps going on a compiler that
# warns where ours does not.
option(BRENVO_WARNINGS_AS_ERRORS "Fail the build on a warning in the project's own code" OFF)
if(BRENVO_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

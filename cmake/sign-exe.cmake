# cmake -DTOOL=<osslsigncode> -DIN=<exe> -DOUT=<signed exe> -DPKCS12=<file>
#       -DPASSWORD_FILE=<file> [-DTIMESTAMP_URL=<url>] [-DDESCRIPTION=<text>]
#       [-DSIGNING_TIME=<unix seconds> | -DSIGNING_TIME_FILE=<file holding them>] -P sign-exe.cmake
# Authenticode (SHA-256) signature. osslsigncode reads the password from its
# file, so it appears on no command line and in no log. OUT is replaced only
# once the signed copy is complete; a failure leaves no signed-looking file.
set(args sign -pkcs12 ${PKCS12} -readpass ${PASSWORD_FILE} -h sha256)
if(DESCRIPTION)
  list(APPEND args -n ${DESCRIPTION})
endif()
if(TIMESTAMP_URL)
  list(APPEND args -ts ${TIMESTAMP_URL})
endif()
# A fixed signing time (Unix seconds) keeps a signature without a time stamp reproducible.
if(SIGNING_TIME_FILE)
  file(STRINGS ${SIGNING_TIME_FILE} SIGNING_TIME LIMIT_COUNT 1 REGEX "^[0-9]+$")
endif()
if(SIGNING_TIME)
  list(APPEND args -time ${SIGNING_TIME})
endif()
set(partial ${OUT}.signing)
file(REMOVE ${partial})
execute_process(COMMAND ${TOOL} ${args} -in ${IN} -out ${partial} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${partial} ${OUT})
  message(FATAL_ERROR "signing ${IN} failed (osslsigncode: ${status})")
endif()
file(RENAME ${partial} ${OUT})

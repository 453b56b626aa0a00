# Fails when storage or the open test shows a message or asks a question
# itself: no file of system/, bank/index/ or bank/, and none of the open
# test's (selection/QWtest*), names the program's message boxes
# (QWshowMessage and its kin, the helpers that show a bank's messages or
# ask its questions) or includes resources/QWmessage.h.  Storage returns a
# status, leaves what it has to tell as QWbankMessages or tells its host;
# the test tells and asks its host; the command's edge shows it
# (docs/error-policy.md).  The exceptions are the edge's own helpers,
# bank/QWbankMessages and selection/QWtestMessages, and the host of a test
# without windows (selection/QWtestHost.cpp), which shows through them.
# Run as
#   cmake -DROOT=<source dir> [-DPLANT=<folder>] -P QWstorageShowsNothingCheck.cmake
# PLANT adds one make-believe file to <folder> that shows a message, so a
# test can see the check catch it.
include(${CMAKE_CURRENT_LIST_DIR}/QWsourceLines.cmake)

set(problems "")
set(shows "QWshow[A-Za-z]*Message|QWreport[A-Z][A-Za-z]*[ ]*[(]|QWask[A-Z][A-Za-z]*[ ]*[(]|resources/QWmessage[.]h")

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/system/*.h ${ROOT}/system/*.cpp ${ROOT}/bank/*.h ${ROOT}/bank/*.cpp
     ${ROOT}/selection/QWtest*.h ${ROOT}/selection/QWtest*.cpp)
list(FILTER sources EXCLUDE REGEX "^(bank/QWbankMessages|selection/QWtestMessages)[.](h|cpp)$")
list(FILTER sources EXCLUDE REGEX "^selection/QWtestHost[.]cpp$")
qw_sources_matching(${ROOT} sources "${shows}" problems)
qw_planted_matching("${shows}" problems "void planted() {" "    QWshowMessage(190, {}, QWbuttons::Ok, QWicon::Stop)," "}")

qw_end_check(problems "line(s) of storage or the open test show a message or ask a question (docs/error-policy.md)"
             "storage and the open test show no message and ask no question")

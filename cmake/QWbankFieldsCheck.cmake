# Fails when code outside bank/ names a field of the bank store's state
# (QWqBank's header_, chapters_, questions_ and the rest): the windows,
# commands and tools read that state through the store's read-only views
# (header(), chapters(), currentQuestions(), ...) and change it through its
# named changes, so that the arrays and the files behind them stay in step.
# A field is named as a member (".field_" or "->field_"); comments do not
# count.  The check also fails when a field it looks for is no longer
# declared in bank/QWqBank.h, so that a renamed field is never passed over.
# Run as
#   cmake -DROOT=<source dir> [-DPLANT=<folder>] -P QWbankFieldsCheck.cmake
# PLANT adds one make-believe file to <folder> that writes the bank's
# chapter count, so a test can see the check catch it.
include(${CMAKE_CURRENT_LIST_DIR}/QWsourceLines.cmake)

set(fields header_ windows_ chapters_ chapterCount_ currentChapter_ questionTotal_ figureTotal_ questions_ figures_
           questionPosition_ figurePosition_ newQuestion_ newFigure_ keyWords_ difficultyNames_)
set(problems "")

file(READ ${ROOT}/bank/QWqBank.h declared)
foreach(field ${fields})
  if(NOT declared MATCHES "[ ]${field}([ ;{]|\\[)")
    list(APPEND problems "bank/QWqBank.h declares no ${field}: the check's list must follow the store")
  endif()
endforeach()
string(JOIN "|" names ${fields})
set(named "([.]|->)[ \t]*(${names})([^A-Za-z0-9_]|$)")

# The folders beside bank/, the build folders left out.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
list(FILTER folders EXCLUDE REGEX "^(build.*|[.].*|bank)$")
set(sources "")
foreach(folder ${folders})
  if(IS_DIRECTORY ${ROOT}/${folder})
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endif()
endforeach()
qw_sources_matching(${ROOT} sources "${named}" problems)
qw_planted_matching("${named}" problems "void planted(QWqBank& bank) {" "    bank.chapterCount_ = 0," "}")

qw_end_check(problems "line(s) outside bank/ name the bank store's fields: read its views, call its named changes"
             "no code outside bank/ names the bank store's fields")

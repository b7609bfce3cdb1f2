# Turns the template source into the legacy workbook the report opens:
#   cmake -DSOFFICE=... -DSOURCE=korvell.fods -DOUTPUT=.../korvell.xls -DPROFILE=<folder> -P ConvertTemplate.cmake
# The office runs headless with a profile of its own, so a user's running
# office neither takes the job over nor sees the build.
get_filename_component(out_dir "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${SOURCE}" NAME_WE)
file(MAKE_DIRECTORY "${out_dir}" "${PROFILE}/home")
file(REMOVE "${out_dir}/${stem}.xls")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${PROFILE}/home SAL_USE_VCLPLUGIN=svp
          "${SOFFICE}" "-env:UserInstallation=file://${PROFILE}/user" --headless --norestore
          --convert-to "xls:MS Excel 97" --outdir "${out_dir}" "${SOURCE}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  TIMEOUT 120)
if(NOT result EQUAL 0 OR NOT EXISTS "${out_dir}/${stem}.xls")
  message(FATAL_ERROR "The office could not convert ${SOURCE} (${result}):\n${output}")
endif()
if(NOT "${out_dir}/${stem}.xls" STREQUAL "${OUTPUT}")
  file(RENAME "${out_dir}/${stem}.xls" "${OUTPUT}")
endif()

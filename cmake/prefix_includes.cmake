# cmake -DFROM=HEADER -DTO=OUT -P prefix_includes.cmake: the header as it is
# installed, its includes of the layers written "crd2f01/LAYER/...".
file(READ ${FROM} text)
string(REGEX REPLACE "#include \"(numbers|platform|records|conversion|interchange)/" "#include \"crd2f01/\\1/"
       text "${text}")
file(WRITE ${TO} "${text}")

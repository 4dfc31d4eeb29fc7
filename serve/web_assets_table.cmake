# Writes the page's files as one C++ table:
# cmake -DWEB_DIR=web -DOUTPUT=table.cpp -DLIST=files.txt -P web_assets_table.cmake
# where files.txt names the files under WEB_DIR, one a line.
# Each file's bytes become an array of their own; the table lists the paths under web/ with
# them, sorted, as findWebAsset looks them up.
cmake_minimum_required(VERSION 3.25)

set(text "// Generated from web/ by serve/web_assets_table.cmake: edit web/, not this.\n")
string(APPEND text "#include \"serve/web_assets_table.h\"\n\nnamespace rangeconv::serve {\n\nnamespace {\n")
file(STRINGS "${LIST}" FILES)
list(SORT FILES)
set(rows "")
set(index 0)
foreach(file IN LISTS FILES)
  file(READ "${WEB_DIR}/${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  if(size EQUAL 0)
    set(bytes "0")
  else()
    # 32 bytes a line keeps the file readable in an editor.
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  endif()
  string(APPEND text "const unsigned char file${index}[] = {\n${bytes}};\n")
  string(REPLACE "\\" "\\\\" quoted "${file}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(APPEND rows "    {\"/${quoted}\", file${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "\n} // namespace\n\nconst WebFile kWebFiles[] = {\n${rows}")
if(index EQUAL 0)
  string(APPEND text "    {\"\", nullptr, 0},\n")
endif()
string(APPEND text "};\nconst std::size_t kWebFileCount = ${index};\n\n} // namespace rangeconv::serve\n")

# Rewritten only when it changes, so that touching web/ without changing it compiles nothing.
set(temporary "${OUTPUT}.new")
file(WRITE "${temporary}" "${text}")
file(COPY_FILE "${temporary}" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${temporary}")

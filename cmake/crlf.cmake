# Copies the text file IN to OUT with CR LF line ends, for readers on Windows (Notepad); with
# -DBOM=ON a UTF-8 byte order mark first, so that Notepad shows its non-ASCII characters.
# Usage: cmake -DIN=file -DOUT=file [-DBOM=ON] -P cmake/crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  string(ASCII 239 187 191 mark)
  set(text "${mark}${text}")
endif()
file(WRITE "${OUT}" "${text}")

# Copies the text file IN to OUT with CR LF line ends, for readers on Windows (Notepad).
# Usage: cmake -DIN=file -DOUT=file -P cmake/crlf.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")

# Copies what ships with the game from data/ into the game directory (the text library is compiled).
foreach(name QUILL-DR.HPS QUILL-DR.ANS QUILL-DR.ASC QUILL-DR.CFG)
  if(EXISTS ${SRC}/${name})
    file(COPY_FILE ${SRC}/${name} ${DST}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()

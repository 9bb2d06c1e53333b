# Static libraries made as Apple's libtool makes them: one archive per architecture inside one
# universal file. GNU ar would store the universal objects whole, where no linker finds a symbol.
foreach(language C CXX OBJCXX)
  set(CMAKE_${language}_ARCHIVE_CREATE "")
  set(CMAKE_${language}_ARCHIVE_APPEND "")
  set(CMAKE_${language}_ARCHIVE_FINISH "")
  set(CMAKE_${language}_CREATE_STATIC_LIBRARY "${TESSARK_APPLE_LIBTOOL} -static -o <TARGET> <OBJECTS>")
endforeach()

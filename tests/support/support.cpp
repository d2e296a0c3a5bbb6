// Writers of the package's files for tests live beside this file.

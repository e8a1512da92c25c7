# Where an installation puts the game, relative to the install prefix. Debian's games policy
# keeps games in /usr/games and their data under /usr/share/games; any other prefix
# (/usr/local, ~/.local) keeps the program in bin/, which is on the PATH there.
include(GNUInstallDirs)

set(VELKARO_INSTALL_BINDIR "" CACHE STRING
    "Folder for the program under the prefix; empty: games with the prefix /usr, otherwise ${CMAKE_INSTALL_BINDIR}")
set(VELKARO_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/games/velkaro" CACHE STRING
    "Folder for the game's data under the prefix")

# Decided on every configure, so that a later -DCMAKE_INSTALL_PREFIX moves the program too.
if(VELKARO_INSTALL_BINDIR)
  set(VELKARO_BINDIR ${VELKARO_INSTALL_BINDIR})
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$")
  set(VELKARO_BINDIR games)
else()
  set(VELKARO_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
set(VELKARO_DATADIR ${VELKARO_INSTALL_DATADIR})
set(VELKARO_FULL_DATADIR ${CMAKE_INSTALL_PREFIX}/${VELKARO_DATADIR})
# The program finds its data through this path from its own folder, so that an installation
# moved elsewhere, or installed with another --prefix, still works.
file(RELATIVE_PATH VELKARO_DATADIR_FROM_BINDIR ${CMAKE_INSTALL_PREFIX}/${VELKARO_BINDIR} ${VELKARO_FULL_DATADIR})

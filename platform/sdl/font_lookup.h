// Finding the installed face that stands in for the gothic face the game asks for.
#pragma once

#include <string>

namespace sdlp {

struct FaceFile {
  std::string path;  // empty when no face was found
  int index = 0;     // face within a collection file
};

// The face for "ＭＳ ゴシック": that face itself where it is installed, else IPAGothic, else
// fontconfig's best Japanese face. Asked once per process; later calls return the same answer.
FaceFile GothicFace();

}  // namespace sdlp

#include "board/board_commands.hpp"

#include "board/board_zip.hpp"

namespace nookpane::board {

void register_board_commands(app::CommandBodies& bodies) {
    bodies.board_zip_index = [](const std::string& path) { return board_zip_index(path); };
    bodies.board_zip_asset = [](const std::string& path, const std::string& name) {
        return board_zip_asset(path, name);
    };
    bodies.board_zip_save = [](const app::BoardSaveArgs& a) {
        return board_zip_save(BoardSaveArgs{a.source, a.target, a.scene, a.meta, a.manifest, a.assets, a.removed});
    };
}

}  // namespace nookpane::board

/*
 * Fills the three board-file entries of the command table with lambdas that first pass every path
 * through the fs plug-in's scope check and then call the board zip functions with the resolved
 * paths. Each lambda captures the check by value.
 */
#include "board/board_commands.hpp"

#include "board/board_zip.hpp"

namespace nookpane::board {

void register_board_commands(app::CommandBodies& bodies, shell::fsplugin::FsContext scope) {
    auto in_scope = shell::fsplugin::path_check(std::move(scope));
    bodies.board_zip_index = [in_scope](const std::string& path) -> std::expected<BoardIndex, std::string> {
        auto real = in_scope(path);
        if (!real) return std::unexpected(real.error());
        return board_zip_index(*real);
    };
    bodies.board_zip_asset = [in_scope](const std::string& path,
                                        const std::string& name) -> std::expected<std::vector<std::uint8_t>, std::string> {
        // The name is checked before any file is touched, scope included.
        if (!parse_asset_entry_name(name)) return std::unexpected("invalid asset entry");
        auto real = in_scope(path);
        if (!real) return std::unexpected(real.error());
        return board_zip_asset(*real, name);
    };
    bodies.board_zip_save = [in_scope](const app::BoardSaveArgs& a) -> std::expected<BoardSaveResult, std::string> {
        auto source = in_scope(a.source);
        if (!source) return std::unexpected(source.error());
        auto target = in_scope(a.target);
        // Source and target are checked in turn; the first refusal is returned as it is, before
        // anything is opened.
        if (!target) return std::unexpected(target.error());
        std::vector<BoardSaveAsset> assets;
        assets.reserve(a.assets.size());
        for (const auto& asset : a.assets) {
            // Each new asset's local file is checked too; its entry name is left to board_zip_save
            // to validate, and the removed names pass through unchanged.
            auto from = in_scope(asset.path);
            if (!from) return std::unexpected(from.error());
            assets.push_back(BoardSaveAsset{asset.name, *from});
        }
        return board_zip_save(BoardSaveArgs{*source, *target, a.scene, a.meta, a.manifest, std::move(assets), a.removed});
    };
}

}  // namespace nookpane::board

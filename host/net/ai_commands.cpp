#include "net/ai_commands.hpp"

#include "net/ai_chat.hpp"

namespace nookpane::net {

void register_ai_commands(app::CommandBodies& bodies) {
    bodies.ai_chat_completions = [](const AiChatRequest& request) { return ai_chat_completions(request); };
    bodies.ai_chat_completions_stream = [](const AiChatRequest& request, shell::Channel on_event) {
        // A page that dropped the channel simply misses the pieces; the reply still carries the whole text.
        return stream_chat_completion(request, [on_event](const std::string& delta) { on_event.send(nlohmann::json(delta)); });
    };
}

}  // namespace nookpane::net

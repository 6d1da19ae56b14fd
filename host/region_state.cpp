/*
 * Builds the sentences for a shared region that cannot be used, putting its name and either the
 * needed size or the system's error text into fixed wording. A language other than English gets
 * the Russian text.
 */
#include "region_state.h"

#include "UTypes.h"

// The size named is the minimum needed, not the size found, which the caller does not pass.
std::string RegionTooSmallSentence(Language language) {
    const std::string name = SharedRegionName;
    const std::string size = std::to_string(SharedRegionSize);
    return language == Language::English
               ? "Another program has made a region named " + name + " smaller than " + size +
                     " bytes, so the plug-in cannot use it: close that program, then start the "
                     "plug-in again."
               : "Другая программа создала область общей памяти " + name + " меньше " + size +
                     " байт, и плагин не может ею пользоваться: закройте эту программу и снова "
                     "запустите плагин.";
}

// systemWords goes in unchanged, inside parentheses, in whatever language it came; a line break in
// it would split the sentence.
std::string RegionUnusableSentence(Language language, const std::string& systemWords) {
    const std::string name = SharedRegionName;
    return language == Language::English
               ? "The name " + name +
                     " is held by something this program cannot read as the region (" +
                     systemWords +
                     "): close the program that holds it, then start the plug-in again."
               : "Имя " + name +
                     " занято объектом, который эта программа не может прочитать как область "
                     "общей памяти (" +
                     systemWords +
                     "): закройте программу, которая его держит, и снова запустите плагин.";
}

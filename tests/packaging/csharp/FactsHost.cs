// FactsHost.cs - a .NET host of the C# binding: for each path named, one JSON line of what the
// facts query answers and one of what the queries answer asked one by one, in the fields and
// form of qdrinfo --json --all; then one line of what the bridge answers without a full library.
// Usage: mono FactsHost.exe PATH...
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Text;
using PtIOLite;

static class FactsHost
{
    static string Quoted(string text)
    {
        if (text == null)
            return "null";
        var quoted = new StringBuilder("\"");
        foreach (char c in text)
        {
            if (c == '"' || c == '\\')
                quoted.Append('\\').Append(c);
            else if (c < 0x20)
                quoted.AppendFormat("\\u{0:x4}", (int)c);
            else
                quoted.Append(c);
        }
        return quoted.Append('"').ToString();
    }

    static string Bool(bool value) { return value ? "true" : "false"; }

    static string Object(params string[] fields)
    {
        return "{" + string.Join(", ", fields) + "}";
    }

    static string Field(string name, string json) { return Quoted(name) + ": " + json; }

    static string Version(FileVersion version)
    {
        if (version == null)
            return "null";
        return Object(Field("text", Quoted(version.Text)),
                      Field("major", version.Major.ToString(CultureInfo.InvariantCulture)),
                      Field("minor", version.Minor.ToString(CultureInfo.InvariantCulture)));
    }

    static string Pair(int[] pair)
    {
        return pair == null ? "null" : "[" + pair[0] + ", " + pair[1] + "]";
    }

    static string Prop(Property property)
    {
        string id = Field("id", property.Id.ToString(CultureInfo.InvariantCulture));
        switch (property.Kind)
        {
        case Kind.String:
            return Object(id, Field("kind", "\"text\""), Field("value", Quoted((string)property.Value)));
        case Kind.Int:
            return Object(id, Field("kind", "\"int\""),
                          Field("value", ((int)property.Value).ToString(CultureInfo.InvariantCulture)));
        case Kind.UInt:
            return Object(id, Field("kind", "\"uint\""),
                          Field("value", ((uint)property.Value).ToString(CultureInfo.InvariantCulture)));
        case Kind.Double:
            double value = (double)property.Value;
            bool finite = !double.IsInfinity(value) && !double.IsNaN(value);
            return Object(id, Field("kind", "\"double\""),
                          Field("value", finite ? value.ToString("R", CultureInfo.InvariantCulture)
                                                : "null"));
        case Kind.Bool:
            return Object(id, Field("kind", "\"bool\""), Field("value", Bool((bool)property.Value)));
        case Kind.Time:
            DateTime? utc = property.UtcTime;
            return Object(id, Field("kind", "\"datetime\""),
                          Field("value", ((long)property.Value).ToString(CultureInfo.InvariantCulture)),
                          Field("utc", utc.HasValue
                                           ? Quoted(utc.Value.ToString("yyyy-MM-dd'T'HH:mm:ss'Z'",
                                                                       CultureInfo.InvariantCulture))
                                           : "null"));
        default:
            return Object(id, Field("kind", "\"absent\""));
        }
    }

    static string Answers(string path, string by, bool extension, bool forgemont,
                          FileVersion version, bool marlin, string marker, int[] pair,
                          IEnumerable<Property> props, string more)
    {
        return Object(Field("path", Quoted(path)), Field("by", Quoted(by)),
                      Field("extension", Bool(extension)), Field("forgemont", Bool(forgemont)),
                      Field("version", Version(version)), Field("marlin", Bool(marlin)),
                      Field("marlin_marker", marlin ? Quoted(marker) : "null"),
                      Field("marlin_pair", marlin ? Pair(pair) : "null"),
                      Field("props", "[" + string.Join(", ", props.Select(Prop)) + "]"), more);
    }

    static int Main(string[] paths)
    {
        foreach (string path in paths)
        {
            Facts facts = Library.GetQdrFileFacts(path);
            string guids = "[" + string.Join(", ", facts.SetGuids.Select(g => Quoted(g.ToString()))) + "]";
            Console.WriteLine(Answers(path, "facts", facts.Extension, facts.Forgemont, facts.Version,
                                      facts.Marlin, facts.MarlinMarker, facts.MarlinPair,
                                      facts.Properties,
                                      Field("opened", Bool(facts.Opened)) + ", " +
                                      Field("set_guids", guids)));

            string marker;
            int[] pair;
            bool marlin = Library.IsMarlinQdrFile(path, out marker, out pair);
            // The properties the facts list, asked one by one, and one that no sample holds.
            var ids = facts.Properties.Select(p => p.Id).Concat(new uint[] { 999 });
            var props = ids.Select(id => Library.GetForgemontAppInfoProperty(path, id))
                           .Where(p => p != null).ToList();
            var texts = ids.Select(id => Quoted(Library.GetForgemontAppInfoPropertyText(path, id)));
            Console.WriteLine(Answers(path, "queries", Library.IsPlotraneExtension(path),
                                      Library.IsForgemontQdrFile(path),
                                      Library.GetForgemontFileVersion(path), marlin, marker, pair,
                                      props, Field("texts", "[" + string.Join(", ", texts) + "]")));
        }

        IntPtr storage = IntPtr.Zero, bitmap = IntPtr.Zero, palette = IntPtr.Zero;
        IList<string> dependents;
        string drawing = paths.Length > 0 ? paths[0] : "x.qdr";
        Console.WriteLine(Object(
            Field("forgemont_set", Quoted(Library.GuidForgemontQDR().ToString())),
            Field("module", Bool(Library.LoadFullLibrary() != IntPtr.Zero)),
            Field("open", Library.OpenRootStorage(drawing, false, ref storage).ToString()),
            Field("commit", Library.ForceCommit(drawing, storage).ToString()),
            Field("dependents", Library.GetQdrDependents(drawing, 0, out dependents).ToString()),
            Field("dependent_count", dependents.Count.ToString()),
            Field("preview", Library.GetQdrPreviewBitmap(drawing, ref bitmap, ref palette).ToString())));
        return 0;
    }
}

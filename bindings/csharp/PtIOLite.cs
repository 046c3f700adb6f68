// PtIOLite.cs - ptiolite for .NET and Mono hosts: the C interface of the library through
// P/Invoke, with its result codes as an enumeration and the facts of a file as a class.
//
// Copy this file into a project; the library is found by the name "ptiolite" (ptiolite.dll on
// Windows, libptiolite.so on Linux, in the loader's usual places). Paths and texts cross as
// UTF-16, the library's own text. A query whose answer is "no" returns false; a result other
// than Ok, which no query gives for a sound argument, raises PtIOLiteException.
using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace PtIOLite
{
    /// <summary>The outcome of a call into the C interface.</summary>
    public enum Result
    {
        Ok = 0,
        ErrorArgument = 1,
        ErrorNoMemory = 2,
        ErrorBufferTooSmall = 3,
        ErrorException = 4,
    }

    /// <summary>The kind of a property value.</summary>
    public enum Kind : uint
    {
        Empty = 0,
        Double = 5,
        Bool = 11,
        Int = 22,
        UInt = 23,
        String = 31,
        Time = 64,
    }

    /// <summary>A call into the library that did not run: its result tells why.</summary>
    public sealed class PtIOLiteException : Exception
    {
        public PtIOLiteException(string function, Result result)
            : base(function + " gave " + result)
        {
            Result = result;
        }

        public Result Result { get; private set; }
    }

    /// <summary>One property of the Forgemont set: its id, kind and value.</summary>
    public sealed class Property
    {
        internal Property(uint id, Kind kind, object value)
        {
            Id = id;
            Kind = kind;
            Value = value;
        }

        public uint Id { get; private set; }
        public Kind Kind { get; private set; }

        /// <summary>A string, int, uint, double or bool by the kind; for Kind.Time the seconds
        /// since 1970-01-01 00:00:00 UTC as a long (-1 for a time the library cannot
        /// represent).</summary>
        public object Value { get; private set; }

        /// <summary>A date-time value as a UTC DateTime; null for any other kind and for
        /// -1.</summary>
        public DateTime? UtcTime
        {
            get
            {
                if (Kind != Kind.Time || (long)Value == -1)
                    return null;
                return DateTimeOffset.FromUnixTimeSeconds((long)Value).UtcDateTime;
            }
        }
    }

    /// <summary>The Forgemont file version: major and minor numbers and the text
    /// "a.b.c.dddd".</summary>
    public sealed class FileVersion
    {
        internal FileVersion(uint major, uint minor, string text)
        {
            Major = major;
            Minor = minor;
            Text = text;
        }

        public uint Major { get; private set; }
        public uint Minor { get; private set; }
        public string Text { get; private set; }
    }

    /// <summary>What the library answers about one path, from one read of the file: each field
    /// the answer of the query named.</summary>
    public sealed class Facts
    {
        /// <summary>The file could be opened and its header read.</summary>
        public bool Opened { get; internal set; }
        /// <summary>The header's version ordinal, 1 to 8; 0 for none.</summary>
        public int HeaderVersion { get; internal set; }
        /// <summary>The application-information block was read to its end.</summary>
        public bool BlockRead { get; internal set; }
        /// <summary>IsPlotraneExtension.</summary>
        public bool Extension { get; internal set; }
        /// <summary>IsForgemontQdrFile.</summary>
        public bool Forgemont { get; internal set; }
        /// <summary>GetForgemontFileVersion: null where it answers false.</summary>
        public FileVersion Version { get; internal set; }
        /// <summary>IsMarlinQdrFile.</summary>
        public bool Marlin { get; internal set; }
        /// <summary>The Marlin marker text ("" unless Marlin).</summary>
        public string MarlinMarker { get; internal set; }
        /// <summary>The Marlin number pair, where the file holds one; null otherwise.</summary>
        public int[] MarlinPair { get; internal set; }
        /// <summary>Every property of the Forgemont set, in the order of the set's text.</summary>
        public IList<Property> Properties { get; internal set; }
        /// <summary>The GUIDs of the sets in the block, in block order.</summary>
        public IList<Guid> SetGuids { get; internal set; }
    }

    /// <summary>The library's queries.</summary>
    public static class Library
    {
        /// <summary>Units of the first text buffer of a query. The library's texts are mostly
        /// short, and one that does not fit is asked for again with the length it told.</summary>
        private const uint FirstCapacity = 16;

        /// <summary>Whether the path's final element ends in ".QDR", letter case ignored. The
        /// file is not opened.</summary>
        public static bool IsPlotraneExtension(string path)
        {
            int answer;
            Check("PtIOLite_IsPlotraneExtension", Native.IsPlotraneExtension(path, out answer));
            return answer == 1;
        }

        /// <summary>Whether the path has the drawing extension and the file is a Forgemont
        /// drawing.</summary>
        public static bool IsForgemontQdrFile(string path)
        {
            int answer;
            Check("PtIOLite_IsForgemontQdrFile", Native.IsForgemontQdrFile(path, out answer));
            return answer == 1;
        }

        /// <summary>The Forgemont file version, or null where the file has none.</summary>
        public static FileVersion GetForgemontFileVersion(string path)
        {
            int answer = 0;
            uint major = 0, minor = 0;
            string text = AskText("PtIOLite_GetForgemontFileVersion",
                (char[] buffer, uint capacity, ref uint length) =>
                    Native.GetForgemontFileVersion(path, out answer, ref major, ref minor, buffer,
                                                   capacity, ref length));
            return answer == 1 ? new FileVersion(major, minor, text) : null;
        }

        /// <summary>Whether the file is a Marlin drawing; marker receives its marker text and
        /// pair its number pair, where the file holds one (null otherwise).</summary>
        public static bool IsMarlinQdrFile(string path, out string marker, out int[] pair)
        {
            int answer = 0;
            string text = "";
            pair = null;
            // Any pair of numbers can be stored, so a pair is told from "none" by asking with
            // two different starting values: the library leaves them alone where it has none.
            foreach (int unset in new[] { int.MinValue, 0 })
            {
                int beforeDot = unset, afterDot = unset;
                text = AskText("PtIOLite_IsMarlinQdrFile",
                    (char[] buffer, uint capacity, ref uint length) =>
                        Native.IsMarlinQdrFile(path, out answer, buffer, capacity, ref length,
                                               ref beforeDot, ref afterDot));
                if (beforeDot != unset || afterDot != unset)
                {
                    pair = new[] { beforeDot, afterDot };
                    break;
                }
            }
            marker = answer == 1 ? text : "";
            return answer == 1;
        }

        /// <summary>Property propId of the Forgemont set as a typed value, or null where the
        /// file has none.</summary>
        public static Property GetForgemontAppInfoProperty(string path, uint propId)
        {
            int answer = 0;
            var value = new Value();
            string text = AskText("PtIOLite_GetForgemontAppInfoProperty",
                (char[] buffer, uint capacity, ref uint length) =>
                    Native.GetForgemontAppInfoProperty(path, propId, out answer, ref value,
                                                       buffer, capacity, ref length));
            return answer == 1 ? MakeProperty(propId, value, text) : null;
        }

        /// <summary>Property propId of the Forgemont set as the library's text ("" when its
        /// value is not a text), or null where the file has none.</summary>
        public static string GetForgemontAppInfoPropertyText(string path, uint propId)
        {
            int answer = 0;
            string text = AskText("PtIOLite_GetForgemontAppInfoPropertyText",
                (char[] buffer, uint capacity, ref uint length) =>
                    Native.GetForgemontAppInfoPropertyText(path, propId, out answer, buffer,
                                                           capacity, ref length));
            return answer == 1 ? text : null;
        }

        /// <summary>The GUID of the Forgemont property set.</summary>
        public static Guid GuidForgemontQDR()
        {
            Guid guid;
            Check("PtIOLite_GuidForgemontQDR", Native.GuidForgemontQDR(out guid));
            return guid;
        }

        /// <summary>Everything the library answers about the path, from one read of the
        /// file.</summary>
        public static Facts GetQdrFileFacts(string path)
        {
            IntPtr block;
            Check("PtIOLite_GetQdrFileFacts", Native.GetQdrFileFacts(path, out block));
            try
            {
                var facts = (NativeFacts)Marshal.PtrToStructure(block, typeof(NativeFacts));
                return new Facts
                {
                    Opened = facts.opened == 1,
                    HeaderVersion = facts.version,
                    BlockRead = facts.blockRead == 1,
                    Extension = facts.extension == 1,
                    Forgemont = facts.forgemont == 1,
                    Version = facts.fileVersion == 1
                        ? new FileVersion(facts.major, facts.minor,
                                          Marshal.PtrToStringUni(facts.versionText,
                                                                 (int)facts.versionTextLength))
                        : null,
                    Marlin = facts.marlin == 1,
                    MarlinMarker = Marshal.PtrToStringUni(facts.marlinMarker,
                                                          (int)facts.marlinMarkerLength),
                    MarlinPair = facts.marlinPairWritten == 1
                        ? new[] { facts.beforeDot, facts.afterDot }
                        : null,
                    Properties = ReadProperties(facts.properties, facts.propertyCount),
                    SetGuids = ReadGuids(facts.setGuids, facts.setGuidCount),
                };
            }
            finally
            {
                Native.FreeQdrFileFacts(block);
            }
        }

        // ---- The bridge to the full library: handles and storages pass through untouched. ----

        /// <summary>The full library's module handle, loaded from this library's folder on
        /// first use; IntPtr.Zero where it cannot be loaded.</summary>
        public static IntPtr LoadFullLibrary()
        {
            IntPtr module;
            Check("PtIOLite_LoadFullLibrary", Native.LoadFullLibrary(out module));
            return module;
        }

        /// <summary>OpenRootStorage of the full library; gives its HRESULT (0 S_OK, or
        /// E_FAIL).</summary>
        public static int OpenRootStorage(string path, bool flag, ref IntPtr storage)
        {
            int hresult;
            Check("PtIOLite_OpenRootStorage",
                  Native.OpenRootStorage(path, flag ? 1 : 0, ref storage, out hresult));
            return hresult;
        }

        /// <summary>ForceCommit of the full library; gives its HRESULT.</summary>
        public static int ForceCommit(string path, IntPtr storage)
        {
            int hresult;
            Check("PtIOLite_ForceCommit", Native.ForceCommit(path, storage, out hresult));
            return hresult;
        }

        /// <summary>GetQdrDependents of the full library; gives its HRESULT, and the texts it
        /// listed (also on failure) in dependents.</summary>
        public static int GetQdrDependents(string path, int flags, out IList<string> dependents)
        {
            IntPtr list;
            int hresult;
            Check("PtIOLite_GetQdrDependents",
                  Native.GetQdrDependents(path, flags, out list, out hresult));
            try
            {
                var texts = (NativeTextList)Marshal.PtrToStructure(list, typeof(NativeTextList));
                var names = new List<string>((int)texts.count);
                int size = Marshal.SizeOf(typeof(NativeText));
                for (uint i = 0; i < texts.count; ++i)
                {
                    var text = (NativeText)Marshal.PtrToStructure(texts.texts + (int)i * size,
                                                                  typeof(NativeText));
                    names.Add(Marshal.PtrToStringUni(text.text, (int)text.length));
                }
                dependents = names.AsReadOnly();
            }
            finally
            {
                Native.FreeTextList(list);
            }
            return hresult;
        }

        /// <summary>GetQdrPreviewBitmap of the full library; bitmap and palette receive what it
        /// writes. Gives its HRESULT.</summary>
        public static int GetQdrPreviewBitmap(string path, ref IntPtr bitmap, ref IntPtr palette)
        {
            int hresult;
            Check("PtIOLite_GetQdrPreviewBitmap",
                  Native.GetQdrPreviewBitmap(path, ref bitmap, ref palette, out hresult));
            return hresult;
        }

        private static IList<Property> ReadProperties(IntPtr first, uint count)
        {
            var properties = new List<Property>((int)count);
            int size = Marshal.SizeOf(typeof(NativeFactsProperty));
            for (uint i = 0; i < count; ++i)
            {
                var property = (NativeFactsProperty)Marshal.PtrToStructure(
                    first + (int)i * size, typeof(NativeFactsProperty));
                properties.Add(MakeProperty(property.id, property.value,
                                            Marshal.PtrToStringUni(property.text,
                                                                   (int)property.textLength)));
            }
            return properties.AsReadOnly();
        }

        private static IList<Guid> ReadGuids(IntPtr first, uint count)
        {
            var guids = new List<Guid>((int)count);
            int size = Marshal.SizeOf(typeof(Guid));
            for (uint i = 0; i < count; ++i)
                guids.Add((Guid)Marshal.PtrToStructure(first + (int)i * size, typeof(Guid)));
            return guids.AsReadOnly();
        }

        private static Property MakeProperty(uint id, Value value, string text)
        {
            switch (value.kind)
            {
            case Kind.String: return new Property(id, value.kind, text);
            case Kind.Int: return new Property(id, value.kind, value.intValue);
            case Kind.UInt: return new Property(id, value.kind, value.uintValue);
            case Kind.Double: return new Property(id, value.kind, value.doubleValue);
            case Kind.Bool: return new Property(id, value.kind, value.boolValue == 1);
            case Kind.Time: return new Property(id, value.kind, value.timeValue);
            default: return new Property(id, value.kind, null);
            }
        }

        private delegate Result TextCall(char[] buffer, uint capacity, ref uint length);

        // Runs a query that writes a text, again with a buffer of the length it told while the
        // text does not fit; each call reads the file anew. Gives "" where no text was written.
        private static string AskText(string function, TextCall call)
        {
            uint capacity = FirstCapacity;
            while (true)
            {
                var buffer = new char[capacity];
                uint length = uint.MaxValue;
                Result result = call(buffer, capacity, ref length);
                if (result == Result.ErrorBufferTooSmall && length != uint.MaxValue &&
                    length >= capacity)
                {
                    capacity = length + 1;
                    continue;
                }
                Check(function, result);
                return length == uint.MaxValue ? "" : new string(buffer, 0, (int)length);
            }
        }

        private static void Check(string function, Result result)
        {
            if (result != Result.Ok)
                throw new PtIOLiteException(function, result);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct Value
    {
        public Kind kind;
        public int boolValue;
        public int intValue;
        public uint uintValue;
        public double doubleValue;
        public long timeValue;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeFactsProperty
    {
        public uint id;
        public uint textLength;
        public IntPtr text;
        public Value value;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeFacts
    {
        public int opened;
        public int version;
        public int blockRead;
        public int extension;
        public int forgemont;
        public int fileVersion;
        public int majorMinorWritten;
        public uint major;
        public uint minor;
        public uint versionTextLength;
        public IntPtr versionText;
        public int marlin;
        public uint marlinMarkerLength;
        public IntPtr marlinMarker;
        public int marlinPairWritten;
        public int beforeDot;
        public int afterDot;
        public uint propertyCount;
        public IntPtr properties;
        public uint setGuidCount;
        public IntPtr setGuids;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeText
    {
        public uint length;
        public IntPtr text;
    }

    [StructLayout(LayoutKind.Sequential)]
    internal struct NativeTextList
    {
        public uint count;
        public IntPtr texts;
    }

    // The functions of PtIOLiteC.h. PtIOLiteGuid has the layout of System.Guid.
    internal static class Native
    {
        private const string LibraryName = "ptiolite";

        [DllImport(LibraryName, EntryPoint = "PtIOLite_IsPlotraneExtension",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result IsPlotraneExtension(string path, out int answer);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_IsForgemontQdrFile",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result IsForgemontQdrFile(string path, out int answer);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_IsMarlinQdrFile",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result IsMarlinQdrFile(string path, out int answer,
                                                    [Out] char[] markerText, uint markerCapacity,
                                                    ref uint markerLength, ref int beforeDot,
                                                    ref int afterDot);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GetForgemontFileVersion",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GetForgemontFileVersion(string path, out int answer,
                                                            ref uint major, ref uint minor,
                                                            [Out] char[] versionText,
                                                            uint versionCapacity,
                                                            ref uint versionLength);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GetForgemontAppInfoProperty",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GetForgemontAppInfoProperty(string path, uint propId,
                                                                out int answer, ref Value value,
                                                                [Out] char[] text,
                                                                uint textCapacity,
                                                                ref uint textLength);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GetForgemontAppInfoPropertyText",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GetForgemontAppInfoPropertyText(string path, uint propId,
                                                                    out int answer,
                                                                    [Out] char[] text,
                                                                    uint textCapacity,
                                                                    ref uint textLength);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GuidForgemontQDR",
                   CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GuidForgemontQDR(out Guid guid);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GetQdrFileFacts",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GetQdrFileFacts(string path, out IntPtr facts);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_FreeQdrFileFacts",
                   CallingConvention = CallingConvention.Cdecl)]
        public static extern void FreeQdrFileFacts(IntPtr facts);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_LoadFullLibrary",
                   CallingConvention = CallingConvention.Cdecl)]
        public static extern Result LoadFullLibrary(out IntPtr module);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_OpenRootStorage",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result OpenRootStorage(string path, int flag, ref IntPtr storage,
                                                    out int hresult);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_ForceCommit",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result ForceCommit(string path, IntPtr storage, out int hresult);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GetQdrDependents",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GetQdrDependents(string path, int flags, out IntPtr list,
                                                     out int hresult);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_FreeTextList",
                   CallingConvention = CallingConvention.Cdecl)]
        public static extern void FreeTextList(IntPtr list);

        [DllImport(LibraryName, EntryPoint = "PtIOLite_GetQdrPreviewBitmap",
                   CharSet = CharSet.Unicode, CallingConvention = CallingConvention.Cdecl)]
        public static extern Result GetQdrPreviewBitmap(string path, ref IntPtr bitmap,
                                                        ref IntPtr palette, out int hresult);
    }
}

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AboutWindow</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Debugging monitoring software</source>
        <translation>调试监控软件</translation>
    </message>
    <message>
        <source>Version </source>
        <translation>版本 </translation>
    </message>
</context>
<context>
    <name>BatchRows</name>
    <message>
        <source>… and %1 more</source>
        <translation>… 另有 %1 个</translation>
    </message>
    <message>
        <source>address %1 is no parameter of this drive</source>
        <translation>地址%1不是该设备的参数</translation>
    </message>
    <message>
        <source>address %1 is %2 on this drive, not %3</source>
        <translation>地址%1在该设备上是%2，不是%3</translation>
    </message>
    <message>
        <source>Row %1 (%2): %3; not written</source>
        <translation>第%1行（%2）：%3；不写入</translation>
    </message>
    <message>
        <source>F.Code</source>
        <translation>功能码</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>write</source>
        <translation>写入值</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>State▼</source>
        <translation>状态▼</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址码</translation>
    </message>
    <message>
        <source>%1 has more decimals than the parameter (%2)</source>
        <translation>%1 的小数位多于参数的小数位（%2）</translation>
    </message>
</context>
<context>
    <name>BatchWindow</name>
    <message>
        <source>Interval(ms)</source>
        <translation>间隔时间(ms)</translation>
    </message>
    <message>
        <source>execute</source>
        <translation>执 行</translation>
    </message>
    <message>
        <source>open file</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Delete row</source>
        <translation>删除一条▼3</translation>
    </message>
    <message>
        <source>Clear grid</source>
        <translation>清空全部</translation>
    </message>
    <message>
        <source>Repeat read</source>
        <translation>复位重读▼5</translation>
    </message>
    <message>
        <source>device management：</source>
        <translation>批量修改变频器参数：</translation>
    </message>
    <message>
        <source>Batch modification parameters：</source>
        <translation>批量修改变频器参数：</translation>
    </message>
    <message>
        <source>The workbook holds no parameters from row 4 on</source>
        <translation>工作簿第4行起没有参数</translation>
    </message>
    <message>
        <source>Parameter files</source>
        <translation>参数文件</translation>
    </message>
    <message>
        <source>reading %v of %m</source>
        <translation>读取 %v / %m</translation>
    </message>
    <message>
        <source>(a workbook names no model)</source>
        <translation>(工作簿不含机型)</translation>
    </message>
    <message>
        <source>The file is for model %1, the drive is a %2. Write the parameters anyway?</source>
        <translation>文件的机型是 %1，变频器的机型是 %2。仍然写入参数吗？</translation>
    </message>
    <message>
        <source>Values before writing saved to </source>
        <translation>写入前的值已存到 </translation>
    </message>
    <message>
        <source>Reading the drive&apos;s values: %1 of %2</source>
        <translation>正在读取变频器的当前值：%1 / %2</translation>
    </message>
    <message>
        <source>Please check the data is illegal！</source>
        <translation>数据不合法，请检查输入的参数信息！</translation>
    </message>
    <message>
        <source>There are no parameters to modify！</source>
        <translation>没有需要修改的参数！</translation>
    </message>
    <message>
        <source>%1 parameters need to modified. you sure to change?</source>
        <translation>总共有《%1》个参数需要修改  确定要改吗？</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v / %m</translation>
    </message>
    <message>
        <source>%1changes.csv: the write journal cannot be written (%2); nothing was written to the drive</source>
        <translation>%1changes.csv：修改记录无法写入（%2），未向设备写入任何参数</translation>
    </message>
</context>
<context>
    <name>BusScanDialog</name>
    <message>
        <source>Scan bus</source>
        <translation>扫描总线</translation>
    </message>
    <message>
        <source>Stations:</source>
        <translation>站号范围:</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Start scan</source>
        <translation>开始扫描</translation>
    </message>
    <message>
        <source>Add the selected new devices</source>
        <translation>添加选中的新设备</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>站号</translation>
    </message>
    <message>
        <source>Answer</source>
        <translation>应答</translation>
    </message>
    <message>
        <source>Device list</source>
        <translation>设备列表</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>%v of %m stations</source>
        <translation>%v / %m 个站号</translation>
    </message>
    <message>
        <source>The first station must not be above the last</source>
        <translation>起始站号不能大于结束站号</translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation>正在扫描…</translation>
    </message>
    <message>
        <source>reply</source>
        <translation>正常应答</translation>
    </message>
    <message>
        <source>exception %1</source>
        <translation>异常应答 %1</translation>
    </message>
    <message>
        <source>new</source>
        <translation>新设备</translation>
    </message>
    <message>
        <source>%1 stations answered, %2 not in the device list</source>
        <translation>找到 %1 个站号，其中 %2 个不在设备列表中</translation>
    </message>
    <message>
        <source>Drive %1</source>
        <translation>设备%1</translation>
    </message>
    <message>
        <source>added</source>
        <translation>已添加</translation>
    </message>
    <message>
        <source>%1 devices added and monitored. Their names can be changed in the device management window.</source>
        <translation>已添加 %1 个设备，已开始监视。名称可在设备管理中修改。</translation>
    </message>
</context>
<context>
    <name>ChannelSettingsDialog</name>
    <message>
        <source>Parameter settings</source>
        <translation>参数设置</translation>
    </message>
    <message>
        <source>Refresh time (ms)</source>
        <translation>刷新时间(ms)：</translation>
    </message>
    <message>
        <source>Select CH</source>
        <translation>通道选择：</translation>
    </message>
    <message>
        <source>bit of dot</source>
        <translation>小数点位：</translation>
    </message>
    <message>
        <source>Array address</source>
        <translation>数组地址：</translation>
    </message>
    <message>
        <source>Display unit</source>
        <translation>显示单位：</translation>
    </message>
    <message>
        <source>Adjustable ratio</source>
        <translation>可调变比：</translation>
    </message>
    <message>
        <source>Horizontal position</source>
        <translation>水平位置调整：</translation>
    </message>
    <message>
        <source>Save set</source>
        <translation>保存设置</translation>
    </message>
</context>
<context>
    <name>CommandNotices</name>
    <message>
        <source>the command queue is full (10 requests waiting)</source>
        <translation>命令队列已满（10 条命令等待中）</translation>
    </message>
    <message>
        <source>an earlier command to this drive is still waiting to be sent</source>
        <translation>之前发给此设备的命令仍在等待发送</translation>
    </message>
    <message>
        <source>polling is paused (serial monitor); close the serial monitor to resume</source>
        <translation>通讯已暂停（监视串口）；关闭监视串口即可恢复</translation>
    </message>
    <message>
        <source>the port is closed</source>
        <translation>串口已关闭</translation>
    </message>
    <message>
        <source>the station number is not one a drive can have (1-247)</source>
        <translation>站号无效（应为 1-247）</translation>
    </message>
    <message>
        <source>the link did not take it</source>
        <translation>通讯未接受该命令</translation>
    </message>
    <message>
        <source>Command not sent: </source>
        <translation>命令未发送：</translation>
    </message>
    <message>
        <source>Frequency %1 Hz is out of range: it must lie between 0 and %2 Hz (the maximum frequency). Nothing was sent.</source>
        <translation>频率 %1 Hz 超出范围：必须在 0 到 %2 Hz（最大频率）之间。未发送。</translation>
    </message>
</context>
<context>
    <name>CompareWindow</name>
    <message>
        <source>Compare parameters</source>
        <translation>比较参数</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>左侧：</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>右侧：</translation>
    </message>
    <message>
        <source>Choose file…</source>
        <translation>选择文件…</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比 较</translation>
    </message>
    <message>
        <source>Show:</source>
        <translation>显示：</translation>
    </message>
    <message>
        <source>Write selected to the right-hand drive</source>
        <translation>选中项写入右侧变频器</translation>
    </message>
    <message>
        <source>With no row selected: every difference shown</source>
        <translation>没有选中行时写入显示的全部差异</translation>
    </message>
    <message>
        <source>Export differences…</source>
        <translation>导出差异…</translation>
    </message>
    <message>
        <source>Parameter file</source>
        <translation>参数文件</translation>
    </message>
    <message>
        <source>Database defaults</source>
        <translation>数据库默认值</translation>
    </message>
    <message>
        <source>Parameter files</source>
        <translation>参数文件</translation>
    </message>
    <message>
        <source>Choose a drive</source>
        <translation>请选择变频器</translation>
    </message>
    <message>
        <source>Choose a parameter file</source>
        <translation>请选择参数文件</translation>
    </message>
    <message>
        <source>The defaults need a drive&apos;s model</source>
        <translation>默认值需要一个变频器的机型</translation>
    </message>
    <message>
        <source>Station %1 cannot be read: no port is open</source>
        <translation>站号 %1 无法读取：没有打开的串口</translation>
    </message>
    <message>
        <source>refused the read (exception %1: %2)</source>
        <translation>拒绝读取（异常 %1：%2）</translation>
    </message>
    <message>
        <source>gave an incomplete reply</source>
        <translation>回复不完整</translation>
    </message>
    <message>
        <source>Station %1 %2: its values are unknown (?)</source>
        <translation>站号 %1 %2：其数值未知（?）</translation>
    </message>
    <message>
        <source>does not answer</source>
        <translation>没有应答</translation>
    </message>
    <message>
        <source>%1 compared: %2 equal, %3 different, %4 unknown, %5 on one side only</source>
        <translation>比较 %1 个：相同 %2，不同 %3，未知 %4，仅一侧有 %5</translation>
    </message>
    <message>
        <source>Reading the drives&apos; values: %1 of %2</source>
        <translation>正在读取变频器的数值：%1 / %2</translation>
    </message>
    <message>
        <source>The two sets are equal</source>
        <translation>两组参数相同</translation>
    </message>
    <message>
        <source>The two sets differ</source>
        <translation>两组参数不同</translation>
    </message>
    <message>
        <source>The right-hand side is not a drive</source>
        <translation>右侧不是变频器</translation>
    </message>
    <message>
        <source>There are no differences to write</source>
        <translation>没有可写入的差异</translation>
    </message>
    <message>
        <source>There are no differences to export</source>
        <translation>没有可导出的差异</translation>
    </message>
    <message>
        <source>%1 differences (the left values) saved to %2</source>
        <translation>%1 个差异（左侧的值）已存到 %2</translation>
    </message>
</context>
<context>
    <name>DevTypes</name>
    <message>
        <source> device type:</source>
        <translation> 类型:</translation>
    </message>
    <message>
        <source>  Address=</source>
        <translation>  地址=</translation>
    </message>
</context>
<context>
    <name>Device</name>
    <message>
        <source>startDelay</source>
        <comment>compressor state</comment>
        <translation>启动延时</translation>
    </message>
    <message>
        <source>LoadDelay</source>
        <comment>compressor state</comment>
        <translation>加载延时</translation>
    </message>
    <message>
        <source>Running</source>
        <comment>compressor state</comment>
        <translation>运行中</translation>
    </message>
    <message>
        <source>ReleasePressure</source>
        <comment>compressor state</comment>
        <translation>卸压中</translation>
    </message>
    <message>
        <source>Sleeping</source>
        <comment>compressor state</comment>
        <translation>休眠中</translation>
    </message>
    <message>
        <source>stopDelay</source>
        <comment>compressor state</comment>
        <translation>停机延时</translation>
    </message>
    <message>
        <source>ready</source>
        <comment>compressor state</comment>
        <translation>待机中</translation>
    </message>
    <message>
        <source>RestartDelay</source>
        <comment>compressor state</comment>
        <translation>重启延时</translation>
    </message>
    <message>
        <source>fault</source>
        <comment>compressor state</comment>
        <translation>故障中</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停机</translation>
    </message>
    <message>
        <source>Running</source>
        <comment>running forward</comment>
        <translation>正转</translation>
    </message>
    <message>
        <source>REV</source>
        <translation>反转</translation>
    </message>
    <message>
        <source>fault</source>
        <translation>故障</translation>
    </message>
    <message>
        <source>off-line</source>
        <translation>断线</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>The command source (%1) has not been read from the drive yet; try again in a moment</source>
        <translation>尚未从变频器读到命令源（%1），请稍后再试</translation>
    </message>
</context>
<context>
    <name>DeviceManagementWindow</name>
    <message>
        <source>Device Management</source>
        <translation>设备管理</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>设备名称:</translation>
    </message>
    <message>
        <source>Modbus address</source>
        <translation>Modbus站号地址:</translation>
    </message>
    <message>
        <source>Device type</source>
        <translation>设备类型:</translation>
    </message>
    <message>
        <source>Enable this device</source>
        <translation>启用本设备(自动读监视参数)</translation>
    </message>
    <message>
        <source>Display gif</source>
        <translation>桌面动画显示:</translation>
    </message>
    <message>
        <source>Modify the gif to be show path in  Lst/animat(1..5).gif</source>
        <translation>动画图片在 Lst/animat(1..5).gif 根据对应编号修改需要的图片</translation>
    </message>
    <message>
        <source>Animation size</source>
        <translation>动画的位置大小</translation>
    </message>
    <message>
        <source>Panel display button</source>
        <translation>操作面板上按钮显示</translation>
    </message>
    <message>
        <source>Display REV</source>
        <translation>反转按钮</translation>
    </message>
    <message>
        <source>Jog reverse</source>
        <translation>反转点动</translation>
    </message>
    <message>
        <source>Jog forward</source>
        <translation>正转点动</translation>
    </message>
    <message>
        <source>Free parking</source>
        <translation>自由停车</translation>
    </message>
    <message>
        <source>Set frequency</source>
        <translation>设置频率</translation>
    </message>
    <message>
        <source>Drag desktop widget</source>
        <translation>拖动桌面控件</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删 除</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>下一条</translation>
    </message>
    <message>
        <source>Debug parameters</source>
        <translation>调试参数</translation>
    </message>
    <message>
        <source>Scan bus</source>
        <translation>扫描总线</translation>
    </message>
    <message>
        <source>Modify this device?</source>
        <translation>确定修改本设备？</translation>
    </message>
    <message>
        <source>Add the device &quot;%1&quot; (station %2)?</source>
        <translation>添加设备“%1”(站号 %2)？</translation>
    </message>
    <message>
        <source>Illegal input！</source>
        <translation>输入的内容不合法</translation>
    </message>
    <message>
        <source>No device has station %1</source>
        <translation>没有站号为 %1 的设备</translation>
    </message>
    <message>
        <source>Delete the device &quot;%1&quot; (station %2)?</source>
        <translation>确定要删除设备“%1”(站号 %2)吗？</translation>
    </message>
    <message>
        <source>Deleted the device &quot;%1&quot; (station %2)</source>
        <translation>已删除设备“%1”(站号 %2)</translation>
    </message>
</context>
<context>
    <name>DeviceTree</name>
    <message>
        <source>Compare parameters</source>
        <translation>比较参数</translation>
    </message>
    <message>
        <source>Commissioning report...</source>
        <translation>生成调试报告...</translation>
    </message>
</context>
<context>
    <name>DriveControls</name>
    <message>
        <source>FWD</source>
        <comment>start</comment>
        <translation>启动</translation>
    </message>
    <message>
        <source>FWD</source>
        <translation>正转</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>More▼</source>
        <translation>更多▼</translation>
    </message>
    <message>
        <source>REV</source>
        <comment>load</comment>
        <translation>加载</translation>
    </message>
    <message>
        <source>REV</source>
        <translation>反转</translation>
    </message>
    <message>
        <source>P_FWD</source>
        <translation>正转点动</translation>
    </message>
    <message>
        <source>P_REV</source>
        <translation>反转点动</translation>
    </message>
    <message>
        <source>FStop</source>
        <translation>自由停车</translation>
    </message>
    <message>
        <source>Shortcuts to commonly used actions</source>
        <translation>常用操作的快捷方式</translation>
    </message>
    <message>
        <source>Set frequency</source>
        <translation>频率调节(Hz)</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>复位</translation>
    </message>
    <message>
        <source>Default set</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Jog forward</source>
        <translation>正转点动</translation>
    </message>
    <message>
        <source>Jog reverse</source>
        <translation>反转点动</translation>
    </message>
    <message>
        <source>Self-learn</source>
        <translation>电机自学习</translation>
    </message>
    <message>
        <source>Free parking</source>
        <translation>自由停车</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>反转</translation>
    </message>
    <message>
        <source>The drive did not stop within %1 s</source>
        <translation>变频器 %1 秒内未停止</translation>
    </message>
    <message>
        <source>The drive did not start: its command source is not the bus (P0.02 = %1)</source>
        <translation>变频器未启动：命令源不是通讯给定（P0.02 = %1）</translation>
    </message>
    <message>
        <source>The drive did not start within %1 s</source>
        <translation>变频器 %1 秒内未启动</translation>
    </message>
    <message>
        <source>not faults and cannot be reset button！</source>
        <translation>没有故障不能按复位操作！</translation>
    </message>
    <message>
        <source>This converter not support motor self-learning</source>
        <translation>本款变频器不支持电机自学习</translation>
    </message>
</context>
<context>
    <name>DriveDeskApp</name>
    <message>
        <source>Not saved (the old files are kept): </source>
        <translation>未能保存（旧文件保留）: </translation>
    </message>
    <message>
        <source>cannot open</source>
        <translation>无法打开</translation>
    </message>
</context>
<context>
    <name>FactoryDefaultsDialog</name>
    <message>
        <source>Restore factory settings</source>
        <translation>恢复出厂设置选项</translation>
    </message>
    <message>
        <source>input password(PP.00):</source>
        <translation>请输入密码(PP.00):</translation>
    </message>
    <message>
        <source>Restore parameters, excluding motor parameters</source>
        <translation>恢复出厂值,不包括电机参数</translation>
    </message>
    <message>
        <source>Clear recorded information</source>
        <translation>清除记录信息</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>返  回</translation>
    </message>
    <message>
        <source>restore factory settings</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>clear recorded information</source>
        <translation>清除记录信息</translation>
    </message>
    <message>
        <source>Could not %1: </source>
        <translation>未能%1：</translation>
    </message>
    <message>
        <source>%1 of %2 (station %3)? This cannot be undone.</source>
        <translation>确定要对 %2（站号 %3）%1吗？此操作不能撤销。</translation>
    </message>
</context>
<context>
    <name>FaultLogRows</name>
    <message>
        <source>NO</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>deviceName</source>
        <translation>设备名称</translation>
    </message>
    <message>
        <source>fault inf</source>
        <translation>故障信息</translation>
    </message>
    <message>
        <source>State Time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>display</source>
        <translation>显示</translation>
    </message>
    <message>
        <source>Run Hz</source>
        <translation>运行频率Hz</translation>
    </message>
    <message>
        <source>Current</source>
        <translation>电流</translation>
    </message>
    <message>
        <source>Valtage</source>
        <translation>母线电压</translation>
    </message>
    <message>
        <source>End Time</source>
        <translation>更新时间</translation>
    </message>
    <message>
        <source>State</source>
        <translation>运行状态</translation>
    </message>
    <message>
        <source>Time M</source>
        <translation>上电时间M</translation>
    </message>
    <message>
        <source>Run Time M</source>
        <translation>运行时间M</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
</context>
<context>
    <name>FaultLogWindow</name>
    <message>
        <source>fault query</source>
        <translation>故障查询</translation>
    </message>
    <message>
        <source>Clear all faults</source>
        <translation>清除全部故障</translation>
    </message>
    <message>
        <source>Read inverter faults</source>
        <translation>读变频器故障</translation>
    </message>
</context>
<context>
    <name>FaultNameEditor</name>
    <message>
        <source>fault input</source>
        <translation>故障信息</translation>
    </message>
    <message>
        <source>fault code</source>
        <translation>故障编码：</translation>
    </message>
    <message>
        <source>fault name</source>
        <translation>故障名称：</translation>
    </message>
    <message>
        <source>save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>Frames</name>
    <message>
        <source>illegal function</source>
        <translation>非法功能码</translation>
    </message>
    <message>
        <source>illegal data address</source>
        <translation>非法数据地址</translation>
    </message>
    <message>
        <source>illegal data value</source>
        <translation>非法数据值</translation>
    </message>
    <message>
        <source>slave device failure</source>
        <translation>从站设备故障</translation>
    </message>
    <message>
        <source>acknowledge</source>
        <translation>已确认，处理中</translation>
    </message>
    <message>
        <source>slave device busy</source>
        <translation>从站设备忙</translation>
    </message>
    <message>
        <source>memory parity error</source>
        <translation>存储奇偶校验错误</translation>
    </message>
    <message>
        <source>gateway path unavailable</source>
        <translation>网关路径不可用</translation>
    </message>
    <message>
        <source>gateway target device failed to respond</source>
        <translation>网关目标设备无响应</translation>
    </message>
    <message>
        <source>unknown exception</source>
        <translation>未知异常</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>LabelsWindow</name>
    <message>
        <source>Desktop Label of inverter display management</source>
        <translation>桌面监视数据显示管理</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>move location</source>
        <translation>拖动位置</translation>
    </message>
    <message>
        <source>var label</source>
        <translation>动态</translation>
    </message>
    <message>
        <source>label</source>
        <translation>静态</translation>
    </message>
    <message>
        <source>text</source>
        <translation>文本:</translation>
    </message>
    <message>
        <source>font Left:</source>
        <translation>字位置Left:</translation>
    </message>
    <message>
        <source>font Top:</source>
        <translation>字位置Top:</translation>
    </message>
    <message>
        <source>font size</source>
        <translation>字体尺寸:</translation>
    </message>
    <message>
        <source>font style</source>
        <translation>字体形状:</translation>
    </message>
    <message>
        <source>font color</source>
        <translation>字体颜色</translation>
    </message>
    <message>
        <source>memory index</source>
        <translation>寄存器地址：</translation>
    </message>
    <message>
        <source>dot places(Help)</source>
        <translation>小数位(帮助)：</translation>
    </message>
    <message>
        <source>Modbus Address</source>
        <translation>设备地址（站号）:</translation>
    </message>
    <message>
        <source>Add a new desktop label with these entries?</source>
        <translation>确定要将当前的信息加入一个新的数据显示框吗？</translation>
    </message>
    <message>
        <source>Delete this label?</source>
        <translation>确实要删除这个设备吗？</translation>
    </message>
    <message>
        <source>Illegal input</source>
        <translation>输入不合法</translation>
    </message>
    <message>
        <source>Select a label first</source>
        <translation>请选择显示数据框</translation>
    </message>
    <message>
        <source>No label selected</source>
        <translation>没有找到数据框</translation>
    </message>
    <message>
        <source>Updated</source>
        <translation>修改成功</translation>
    </message>
</context>
<context>
    <name>LayoutWindow</name>
    <message>
        <source>Desktop Layout Settings</source>
        <translation>布局窗口</translation>
    </message>
    <message>
        <source>Desktop background image</source>
        <translation>桌面背景图片(jpg)：   Lst/</translation>
    </message>
    <message>
        <source>Image stretching</source>
        <translation>图片拉伸</translation>
    </message>
    <message>
        <source>When image not displayed</source>
        <translation>当不显示背景图片时：</translation>
    </message>
    <message>
        <source>Desktop background Color</source>
        <translation>桌面背景颜色</translation>
    </message>
    <message>
        <source>Maximize when main window starts</source>
        <translation>主窗口启动时最大化</translation>
    </message>
    <message>
        <source>Restart to take effect after setting</source>
        <translation>设置后重启生效</translation>
    </message>
    <message>
        <source>Display upload parameter function</source>
        <translation>显示导入参数功能</translation>
    </message>
    <message>
        <source>Display keyboard operation function</source>
        <translation>显示键盘操作功能</translation>
    </message>
    <message>
        <source>Display oscilloscope function</source>
        <translation>显示录波器功能</translation>
    </message>
    <message>
        <source>Display fault form query</source>
        <translation>显示故障窗体查询</translation>
    </message>
    <message>
        <source>Move the location of pictures and display label</source>
        <translation>修改桌面动画图片及显示数据的位置</translation>
    </message>
</context>
<context>
    <name>MainMenu</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Monitor Serial Port</source>
        <translation>监视串口</translation>
    </message>
    <message>
        <source>Device Management</source>
        <translation>设备管理</translation>
    </message>
    <message>
        <source>Desktop Data Display</source>
        <translation>桌面数据显示</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Desktop Layout Settings</source>
        <translation>桌面布局设置</translation>
    </message>
    <message>
        <source>Left Menu Bar</source>
        <translation>显示设备列表</translation>
    </message>
    <message>
        <source>Display Fault Information</source>
        <translation>显示故障信息</translation>
    </message>
    <message>
        <source>Register Window</source>
        <translation>寄存器读写</translation>
    </message>
    <message>
        <source>Commissioning Report</source>
        <translation>生成调试报告</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
</context>
<context>
    <name>MainStatusBar</name>
    <message>
        <source>Polling paused</source>
        <translation>轮询已暂停（关闭串口监视恢复）</translation>
    </message>
    <message>
        <source>Close the serial monitor to resume polling</source>
        <translation>关闭串口监视面板以恢复轮询</translation>
    </message>
    <message>
        <source>serial send</source>
        <translation>串口发送</translation>
    </message>
    <message>
        <source>serial receive</source>
        <translation>正确接收包</translation>
    </message>
    <message>
        <source>serial overtime</source>
        <translation>超时包</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Station %1 answers late (%2 ms): raise TimeMs</source>
        <translation>站号%1 应答迟到 (%2 ms)：请加大 TimeMs</translation>
    </message>
</context>
<context>
    <name>MonitorDisplay</name>
    <message>
        <source>Parameter name</source>
        <comment>real-time</comment>
        <translation>实时参数名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Parameter name</source>
        <translation>参数名称</translation>
    </message>
    <message>
        <source>current state</source>
        <translation>当前状态</translation>
    </message>
    <message>
        <source>current fault</source>
        <translation>当前故障</translation>
    </message>
    <message>
        <source>off-line</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>The drive does not answer: no live values</source>
        <translation>设备无应答：没有实时数值</translation>
    </message>
</context>
<context>
    <name>MonitorRowEditor</name>
    <message>
        <source>update monitor parameter</source>
        <translation>修改参数</translation>
    </message>
    <message>
        <source>title name</source>
        <translation>标题名称：</translation>
    </message>
    <message>
        <source>read modbus address</source>
        <translation>读取Modbus的地址：</translation>
    </message>
    <message>
        <source>decimal places</source>
        <translation>数据显示小数位：</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
</context>
<context>
    <name>OfflineMarks</name>
    <message>
        <source>off-line: the drive does not answer</source>
        <translation>离线：设备无应答</translation>
    </message>
</context>
<context>
    <name>OperationPanel</name>
    <message>
        <source>F.Code</source>
        <translation>功能码:</translation>
    </message>
    <message>
        <source>param value</source>
        <translation>参数值:</translation>
    </message>
    <message>
        <source>modifiable</source>
        <translation>修改参数</translation>
    </message>
    <message>
        <source>Max: </source>
        <translation>最大值:</translation>
    </message>
    <message>
        <source>Min: </source>
        <translation>最小值:</translation>
    </message>
    <message>
        <source>edit database</source>
        <translation>参数资料编辑</translation>
    </message>
    <message>
        <source>not available yet</source>
        <translation>暂不可用</translation>
    </message>
    <message>
        <source>Operation panel </source>
        <translation>查看修改参数：</translation>
    </message>
    <message>
        <source>default : </source>
        <translation>默认值：</translation>
    </message>
    <message>
        <source>writing %1…</source>
        <translation>正在写入 %1…</translation>
    </message>
</context>
<context>
    <name>OscilloscopeWindow</name>
    <message>
        <source>%1 already exists. Replace it?</source>
        <translation>%1 已存在，要替换它吗？</translation>
    </message>
    <message>
        <source>not have find wave！</source>
        <translation>没有保存的波形！</translation>
    </message>
    <message>
        <source>frist stop the recording wave!</source>
        <translation>停止当前录波，才可以打开波形文件！</translation>
    </message>
    <message>
        <source>Wave file %1, saved %2</source>
        <translation>波形文件 %1，保存于 %2</translation>
    </message>
    <message>
        <source>Recorded %1</source>
        <translation>录波时间 %1</translation>
    </message>
    <message>
        <source>%1  station %2  recorded %3</source>
        <translation>%1  站号 %2  录波时间 %3</translation>
    </message>
    <message>
        <source>Logged %1 samples to %2</source>
        <translation>已记录 %1 个采样点到 %2</translation>
    </message>
    <message>
        <source> (%1 lost)</source>
        <translation>（丢失 %1 个）</translation>
    </message>
    <message>
        <source>oscilloscope</source>
        <translation>示波器</translation>
    </message>
    <message>
        <source>vertical</source>
        <translation>垂直</translation>
    </message>
    <message>
        <source>level</source>
        <translation>水平</translation>
    </message>
    <message>
        <source>Hide measurement data grid</source>
        <translation>隐藏测量数据表</translation>
    </message>
    <message>
        <source>The file is not changed by this program.</source>
        <translation>程序不会改写该文件。</translation>
    </message>
    <message>
        <source>Records that were not read are kept in the file.</source>
        <translation>未读取的记录保留在文件中。</translation>
    </message>
    <message>
        <source>stop record wave and quit</source>
        <translation>停止录波后才可以退出</translation>
    </message>
    <message>
        <source>CH▼</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Select channel▼</source>
        <translation>通道名称</translation>
    </message>
    <message>
        <source>Line1</source>
        <translation>游标一</translation>
    </message>
    <message>
        <source>Line2</source>
        <translation>游标二</translation>
    </message>
    <message>
        <source>L2-L1</source>
        <translation>差值</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>平均值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>RMS</source>
        <translation>有效值</translation>
    </message>
    <message>
        <source>the picture was not written</source>
        <translation>图片未写入</translation>
    </message>
</context>
<context>
    <name>ParamCompare</name>
    <message>
        <source>left only</source>
        <translation>仅左侧</translation>
    </message>
    <message>
        <source>right only</source>
        <translation>仅右侧</translation>
    </message>
    <message>
        <source>both</source>
        <translation>两侧</translation>
    </message>
    <message>
        <source>F.Code</source>
        <translation>功能码</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左侧值</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右侧值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Diff</source>
        <translation>差异</translation>
    </message>
    <message>
        <source>Side</source>
        <translation>所在侧</translation>
    </message>
    <message>
        <source>All</source>
        <translation>全部</translation>
    </message>
    <message>
        <source>Different</source>
        <translation>不同</translation>
    </message>
    <message>
        <source>Equal</source>
        <translation>相同</translation>
    </message>
    <message>
        <source>On one side only</source>
        <translation>仅一侧有</translation>
    </message>
    <message>
        <source>Read-only</source>
        <translation>只读</translation>
    </message>
</context>
<context>
    <name>ParamListRows</name>
    <message>
        <source>F.Code</source>
        <translation>功能码</translation>
    </message>
    <message>
        <source>ParametName</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Property</source>
        <translation>读写属性</translation>
    </message>
    <message>
        <source>ParametType</source>
        <translation>参数类型</translation>
    </message>
</context>
<context>
    <name>ParamRecordEditorDialog</name>
    <message>
        <source>update database record</source>
        <translation>修改数据库记录</translation>
    </message>
    <message>
        <source>property</source>
        <translation>读写属性:</translation>
    </message>
    <message>
        <source>sure want to Update？</source>
        <translation>确定要修改吗？</translation>
    </message>
    <message>
        <source>sure want to add the following information？</source>
        <translation>确定要添加录入的信息吗？</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this record？</source>
        <translation>谨慎操作！确定要删除本条吗？</translation>
    </message>
    <message>
        <source>F.Code</source>
        <translation>功能码:</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>设备地址:</translation>
    </message>
    <message>
        <source>HEX</source>
        <translation>十六进制</translation>
    </message>
    <message>
        <source>short name</source>
        <translation>参数简称:</translation>
    </message>
    <message>
        <source>default</source>
        <translation>默认值:</translation>
    </message>
    <message>
        <source>Max: </source>
        <translation>最大值:</translation>
    </message>
    <message>
        <source>Min: </source>
        <translation>最小值:</translation>
    </message>
    <message>
        <source>unit</source>
        <translation>单位:</translation>
    </message>
    <message>
        <source>dot places</source>
        <translation>小数点:</translation>
    </message>
    <message>
        <source>modified</source>
        <translation>读写</translation>
    </message>
    <message>
        <source>Shutdown change</source>
        <translation>停止写</translation>
    </message>
    <message>
        <source>only read</source>
        <translation>只读</translation>
    </message>
    <message>
        <source>only write</source>
        <translation>只写</translation>
    </message>
    <message>
        <source>model dependent</source>
        <translation>功率确定参数</translation>
    </message>
    <message>
        <source>study param</source>
        <translation>学习参数</translation>
    </message>
    <message>
        <source>factory corrected</source>
        <translation>出厂校正参数</translation>
    </message>
    <message>
        <source>detailDesc:</source>
        <translation>详细描述:</translation>
    </message>
    <message>
        <source>delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>update add</source>
        <translation>修改.添加</translation>
    </message>
</context>
<context>
    <name>ParamSearch</name>
    <message>
        <source>Name</source>
        <translation>简称</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>factoryCorrected</source>
        <translation>校验参数</translation>
    </message>
    <message>
        <source>studyParam</source>
        <translation>学习参数</translation>
    </message>
    <message>
        <source>modelDependent</source>
        <translation>机型确定</translation>
    </message>
    <message>
        <source>readOnly</source>
        <translation>监视参数</translation>
    </message>
</context>
<context>
    <name>ParamTextFile</name>
    <message>
        <source>Record line %1 &quot;%2&quot; was not loaded: %3</source>
        <translation>Record 第%1行 &quot;%2&quot; 未载入：%3</translation>
    </message>
    <message>
        <source>no name</source>
        <translation>没有名称</translation>
    </message>
    <message>
        <source>no command</source>
        <translation>没有命令</translation>
    </message>
    <message>
        <source>the address is not 4 hex digits</source>
        <translation>地址不是4位十六进制数</translation>
    </message>
    <message>
        <source>the value is not hex digits</source>
        <translation>数值不是十六进制数</translation>
    </message>
    <message>
        <source>%1 holds no parameter entries (section [Record] is missing or empty)</source>
        <translation>%1 不含参数条目（缺少 [Record] 段或该段为空）</translation>
    </message>
    <message>
        <source>%1 entries could not be loaded (all of them are in the message log); the first %2:</source>
        <translation>%1 个条目未能载入（全部列在信息记录中）；前 %2 个：</translation>
    </message>
    <message>
        <source>its register was already set in line %1, which is kept</source>
        <translation>其寄存器已由第%1行设置，保留第%1行</translation>
    </message>
</context>
<context>
    <name>ParamValues</name>
    <message>
        <source>Illegal input value</source>
        <translation>输入值非法,不能修改</translation>
    </message>
    <message>
        <source>sent to device</source>
        <translation>已发送到设备</translation>
    </message>
</context>
<context>
    <name>ParameterListWindow</name>
    <message>
        <source>QuerySelection</source>
        <translation>查询条件：</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>查找</translation>
    </message>
    <message>
        <source>download data</source>
        <translation>导出参数</translation>
    </message>
    <message>
        <source>Compare</source>
        <translation>比较参数</translation>
    </message>
    <message>
        <source>edit database▼2</source>
        <translation>修改参数▼2</translation>
    </message>
    <message>
        <source>Update parameter </source>
        <translation>参数修改 </translation>
    </message>
</context>
<context>
    <name>PortWatch</name>
    <message>
        <source>permission denied</source>
        <translation>没有访问权限</translation>
    </message>
    <message>
        <source>no such device</source>
        <translation>设备不存在</translation>
    </message>
    <message>
        <source>already open</source>
        <translation>已被打开</translation>
    </message>
    <message>
        <source>device removed</source>
        <translation>设备已移除</translation>
    </message>
    <message>
        <source>not a serial port</source>
        <translation>不是串口</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>输入输出错误</translation>
    </message>
    <message>
        <source>Port %1 lost, reopening every %2 s</source>
        <translation>串口 %1 已断开，每 %2 秒重试打开</translation>
    </message>
    <message>
        <source>Port %1 reopened</source>
        <translation>串口 %1 已重新打开</translation>
    </message>
    <message>
        <source>reconnected</source>
        <translation>已重新连接</translation>
    </message>
    <message>
        <source>open</source>
        <translation>已打开</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>已关闭</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>打开失败</translation>
    </message>
    <message>
        <source>closed (lost), reconnecting</source>
        <translation>已关闭（断开），正在重连</translation>
    </message>
    <message>
        <source>Port </source>
        <translation>串口 </translation>
    </message>
    <message>
        <source>: </source>
        <translation>：</translation>
    </message>
</context>
<context>
    <name>ReadoutRows</name>
    <message>
        <source>Rec</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>F.Code</source>
        <translation>功能码</translation>
    </message>
    <message>
        <source>ParameterName</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value▼</source>
        <translation>当前值▼</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Max value</source>
        <translation>最大值</translation>
    </message>
    <message>
        <source>Min value</source>
        <translation>最小值</translation>
    </message>
    <message>
        <source>Property</source>
        <translation>读写属性</translation>
    </message>
    <message>
        <source>ParametType</source>
        <translation>参数类型</translation>
    </message>
    <message>
        <source>output▼</source>
        <translation>导出▼</translation>
    </message>
    <message>
        <source>address</source>
        <translation>地址</translation>
    </message>
</context>
<context>
    <name>ReadoutWindow</name>
    <message>
        <source>Output Txt</source>
        <translation>导出文本格式</translation>
    </message>
    <message>
        <source>Output bin format</source>
        <translation>导出专用格式</translation>
    </message>
    <message>
        <source>Output excel</source>
        <translation>导出Excel</translation>
    </message>
    <message>
        <source>Reflash</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Delete row</source>
        <translation>删除一条</translation>
    </message>
    <message>
        <source>Clear grid</source>
        <translation>清空全部</translation>
    </message>
    <message>
        <source>Edit database</source>
        <translation>修改参数 ▼3</translation>
    </message>
    <message>
        <source>Output modified parameters</source>
        <translation>只导出修改过的参数</translation>
    </message>
    <message>
        <source>export kind</source>
        <translation>导出方式</translation>
    </message>
    <message>
        <source> When Read numbuer is less than the total, please wait</source>
        <translation> 当读取数小于合计时，请等待</translation>
    </message>
    <message>
        <source>Parameter total: %1</source>
        <translation>参数合计：%1</translation>
    </message>
    <message>
        <source>study param: %1</source>
        <translation>学习参数: %1</translation>
    </message>
    <message>
        <source>model dependent: %1</source>
        <translation>机型确定: %1</translation>
    </message>
    <message>
        <source>factory corrected: %1</source>
        <translation>出厂校正: %1</translation>
    </message>
    <message>
        <source>Read number: %1</source>
        <translation>读取数：%1</translation>
    </message>
    <message>
        <source>NULL can not save！</source>
        <translation>没有数据，不能保存！</translation>
    </message>
    <message>
        <source>There is a space before and after the %1 line name or a carriage return and line feed character in the middle</source>
        <translation>%1行的名称前后有空格或中间有回车换行符！</translation>
    </message>
</context>
<context>
    <name>RegisterPoll</name>
    <message>
        <source>The station must be 1 to 247.</source>
        <translation>站号须为 1 到 247。</translation>
    </message>
    <message>
        <source>Choose function 01, 02, 03 or 04.</source>
        <translation>请选择功能码 01、02、03 或 04。</translation>
    </message>
    <message>
        <source>One read asks for 1 to %1 values.</source>
        <translation>一次读取 1 到 %1 个值。</translation>
    </message>
    <message>
        <source>The addresses must lie within 0 to 65535.</source>
        <translation>地址须在 0 到 65535 之内。</translation>
    </message>
    <message>
        <source>The interval is at least %1 ms.</source>
        <translation>周期至少为 %1 毫秒。</translation>
    </message>
</context>
<context>
    <name>RegisterValue</name>
    <message>
        <source>readOnly</source>
        <translation>只读</translation>
    </message>
    <message>
        <source>writeOnly</source>
        <translation>只写</translation>
    </message>
    <message>
        <source>stopWrite</source>
        <translation>停止写</translation>
    </message>
    <message>
        <source>write</source>
        <translation>可读写</translation>
    </message>
    <message>
        <source>monitor paramet</source>
        <translation>监视参数</translation>
    </message>
    <message>
        <source>factory corrected</source>
        <translation>出厂校正</translation>
    </message>
    <message>
        <source>study param</source>
        <translation>学习参数</translation>
    </message>
    <message>
        <source>model dependent</source>
        <translation>机型确定</translation>
    </message>
</context>
<context>
    <name>RegisterWindow</name>
    <message>
        <source>Not polling: set the read and press Start.</source>
        <translation>未轮询：设置读取内容后按“开始”。</translation>
    </message>
    <message>
        <source>Decimal, or hexadecimal as 0x3000 or 3000H</source>
        <translation>十进制，或十六进制如 0x3000、3000H</translation>
    </message>
    <message>
        <source>Parsed in the chosen format and checked to fit before sending; at most 4 registers or 72 coils in one write</source>
        <translation>按所选格式解析，发送前检查取值范围；一次最多 4 个寄存器或 72 个线圈</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Hex address</source>
        <translation>十六进制地址</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Register window — station %1</source>
        <translation>寄存器读写 — 站号 %1</translation>
    </message>
    <message>
        <source>The start address is not a number (decimal, or hexadecimal as 0x3000).</source>
        <translation>起始地址不是数字（十进制，或十六进制如 0x3000）。</translation>
    </message>
    <message>
        <source>Waiting for the reply…</source>
        <translation>等待应答…</translation>
    </message>
    <message>
        <source>Stopped: the values are the last ones read before.</source>
        <translation>已停止：显示的是停止前最后读到的值。</translation>
    </message>
    <message>
        <source>Replies %1   Time-outs %2   Exceptions %3</source>
        <translation>应答 %1   超时 %2   异常 %3</translation>
    </message>
    <message>
        <source>exception %1 (%2)</source>
        <translation>异常 %1（%2）</translation>
    </message>
    <message>
        <source>The device refused the write: %1</source>
        <translation>设备拒绝写入：%1</translation>
    </message>
    <message>
        <source>Written.</source>
        <translation>已写入。</translation>
    </message>
    <message>
        <source>The device answered with %1: the values shown are not current.</source>
        <translation>设备以%1应答：显示的值不是当前值。</translation>
    </message>
    <message>
        <source>On-line: read at %1</source>
        <translation>在线：%1 读到</translation>
    </message>
    <message>
        <source>Off-line: station %1 does not answer (time-out); the values are the last ones read.</source>
        <translation>离线：站号 %1 无应答（超时），显示的是最后读到的值。</translation>
    </message>
    <message>
        <source>Not written: the device does not answer.</source>
        <translation>写入失败：设备无应答。</translation>
    </message>
    <message>
        <source>The port is closed: the values are the last ones read.</source>
        <translation>串口未打开：显示的是最后读到的值。</translation>
    </message>
    <message>
        <source>Polling is paused: the values are the last ones read.</source>
        <translation>轮询已暂停：显示的是最后读到的值。</translation>
    </message>
    <message>
        <source>No reply since %1: the values shown are not current.</source>
        <translation>%1 起没有新的应答：显示的值不是当前值。</translation>
    </message>
    <message>
        <source>Discrete inputs and input registers cannot be written.</source>
        <translation>离散输入和输入寄存器不能写。</translation>
    </message>
    <message>
        <source>The last write is still waiting for its reply.</source>
        <translation>上一次写入还在等待应答。</translation>
    </message>
    <message>
        <source>Not written: %1</source>
        <translation>未写入：%1</translation>
    </message>
    <message>
        <source>Writing…</source>
        <translation>写入中…</translation>
    </message>
    <message>
        <source>The write address is not a number.</source>
        <translation>写入地址不是数字。</translation>
    </message>
    <message>
        <source>01 Coils</source>
        <translation>01 读线圈</translation>
    </message>
    <message>
        <source>02 Discrete inputs</source>
        <translation>02 读离散输入</translation>
    </message>
    <message>
        <source>03 Holding registers</source>
        <translation>03 读保持寄存器</translation>
    </message>
    <message>
        <source>04 Input registers</source>
        <translation>04 读输入寄存器</translation>
    </message>
    <message>
        <source>Unsigned</source>
        <translation>无符号</translation>
    </message>
    <message>
        <source>Signed</source>
        <translation>有符号</translation>
    </message>
    <message>
        <source>Hex</source>
        <translation>十六进制</translation>
    </message>
    <message>
        <source>Binary</source>
        <translation>二进制</translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation>ASCII</translation>
    </message>
    <message>
        <source>32-bit signed</source>
        <translation>32位有符号</translation>
    </message>
    <message>
        <source>32-bit unsigned</source>
        <translation>32位无符号</translation>
    </message>
    <message>
        <source>32-bit float</source>
        <translation>32位浮点</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>站号</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能码</translation>
    </message>
    <message>
        <source>Start address</source>
        <translation>起始地址</translation>
    </message>
    <message>
        <source>Quantity</source>
        <translation>数量</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>周期</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>显示格式</translation>
    </message>
    <message>
        <source>Word order</source>
        <translation>字节顺序</translation>
    </message>
    <message>
        <source>Write at</source>
        <translation>写入地址</translation>
    </message>
    <message>
        <source>Values (space-separated)</source>
        <translation>值（空格分隔）</translation>
    </message>
</context>
<context>
    <name>ReportContent</name>
    <message>
        <source>Freq. Hz</source>
        <translation>运行频率Hz</translation>
    </message>
    <message>
        <source>Current A</source>
        <translation>电流</translation>
    </message>
    <message>
        <source>Bus voltage V</source>
        <translation>母线电压</translation>
    </message>
    <message>
        <source>State</source>
        <translation>运行状态</translation>
    </message>
    <message>
        <source>Power-on time M</source>
        <translation>上电时间M</translation>
    </message>
    <message>
        <source>Run time M</source>
        <translation>运行时间M</translation>
    </message>
</context>
<context>
    <name>ReportDialog</name>
    <message>
        <source>%1 (station %2, %3)</source>
        <translation>%1（站号 %2，%3）</translation>
    </message>
    <message>
        <source>Commissioning report</source>
        <translation>生成调试报告</translation>
    </message>
    <message>
        <source>Site / project:</source>
        <translation>现场/项目:</translation>
    </message>
    <message>
        <source>Operator:</source>
        <translation>调试人员:</translation>
    </message>
    <message>
        <source>Every drive in the device list (a page each)</source>
        <translation>设备列表中的所有设备（每台一页）</translation>
    </message>
    <message>
        <source>Read and write</source>
        <translation>读取并生成</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>No drive selected</source>
        <translation>未选择设备</translation>
    </message>
    <message>
        <source>Please enter the site or project.</source>
        <translation>请填写现场/项目名称。</translation>
    </message>
    <message>
        <source>The port is not open.</source>
        <translation>串口未打开。</translation>
    </message>
    <message>
        <source>There is no drive to read.</source>
        <translation>没有可读取的设备。</translation>
    </message>
    <message>
        <source>Reading %1: %2 of %3</source>
        <translation>正在读取 %1：%2 / %3</translation>
    </message>
    <message>
        <source>The drive was removed.</source>
        <translation>设备已被删除。</translation>
    </message>
    <message>
        <source>the drive does not answer</source>
        <translation>设备无应答</translation>
    </message>
    <message>
        <source>the drive refused the read (exception %1: %2)</source>
        <translation>设备拒绝读取（异常码 %1：%2）</translation>
    </message>
    <message>
        <source>%1: %2. No report was written.</source>
        <translation>%1：%2。未生成报告。</translation>
    </message>
    <message>
        <source>Read; the report was not saved.</source>
        <translation>已读取，未保存报告。</translation>
    </message>
    <message>
        <source>Report written: %1</source>
        <translation>报告已保存：%1</translation>
    </message>
</context>
<context>
    <name>ReportPdf</name>
    <message>
        <source>Commissioning report</source>
        <translation>调试报告</translation>
    </message>
    <message>
        <source>Site / project</source>
        <translation>现场/项目</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>调试人员</translation>
    </message>
    <message>
        <source>Program version</source>
        <translation>软件版本</translation>
    </message>
    <message>
        <source>Parameters that differ from the defaults</source>
        <translation>与出厂默认值不同的参数</translation>
    </message>
    <message>
        <source>Every parameter has its default value.</source>
        <translation>所有参数均为默认值。</translation>
    </message>
    <message>
        <source>Function</source>
        <translation>功能码</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>当前值</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认值</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>单位</translation>
    </message>
    <message>
        <source>Last fault records</source>
        <translation>最近故障记录</translation>
    </message>
    <message>
        <source>This model keeps no fault records the report can read.</source>
        <translation>此机型的故障记录不能读出。</translation>
    </message>
    <message>
        <source>No fault recorded.</source>
        <translation>无故障记录。</translation>
    </message>
    <message>
        <source>No.</source>
        <translation>序号</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>代码</translation>
    </message>
    <message>
        <source>Fault</source>
        <translation>故障信息</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>站号</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>机型</translation>
    </message>
    <message>
        <source>Commissioned by</source>
        <translation>调试人</translation>
    </message>
    <message>
        <source>Accepted by</source>
        <translation>验收人</translation>
    </message>
    <message>
        <source>Oscilloscope recording</source>
        <translation>示波器记录</translation>
    </message>
</context>
<context>
    <name>ScopeToolbar</name>
    <message>
        <source>save wave</source>
        <translation>保存波形</translation>
    </message>
    <message>
        <source>open wave</source>
        <translation>打开波形</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>导出CSV</translation>
    </message>
    <message>
        <source>Save picture</source>
        <translation>保存图片</translation>
    </message>
    <message>
        <source>Log to file</source>
        <translation>记录到文件</translation>
    </message>
    <message>
        <source>While recording, append every sample to a CSV file in Data/</source>
        <translation>录波时把每个采样点追加到 Data/ 下的 CSV 文件</translation>
    </message>
    <message>
        <source>Waveform moves to the left</source>
        <translation>向后移动</translation>
    </message>
    <message>
        <source>Waveform moves to the right</source>
        <translation>向前移动</translation>
    </message>
    <message>
        <source>X-axis reduce waveform</source>
        <translation>缩小波形</translation>
    </message>
    <message>
        <source>X-axis amplify waveform</source>
        <translation>放大波形</translation>
    </message>
    <message>
        <source>Y-axis automatic matching with appropriate size</source>
        <translation>自动匹配合适尺寸</translation>
    </message>
    <message>
        <source>Start/stopping wave recording</source>
        <translation>开始录波</translation>
    </message>
    <message>
        <source>Save wave recording to file</source>
        <translation>保存波形文件</translation>
    </message>
    <message>
        <source>Open wave recording from file</source>
        <translation>打开波形文件</translation>
    </message>
    <message>
        <source>Export the recording as CSV</source>
        <translation>把录波导出为CSV文件</translation>
    </message>
    <message>
        <source>Save the chart as a PNG picture</source>
        <translation>把波形图保存为PNG图片</translation>
    </message>
    <message>
        <source>Display analysis window</source>
        <translation>显示/隐藏通道分析窗口</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
</context>
<context>
    <name>SelfLearningDialog</name>
    <message>
        <source>Please confirm parameters of motor</source>
        <translation>请确认自学习参数是否和电机一致</translation>
    </message>
    <message>
        <source>Motor type</source>
        <translation>电机类型</translation>
    </message>
    <message>
        <source>Double click to modify parameters</source>
        <translation>双击修改参数</translation>
    </message>
    <message>
        <source>load must disconnected</source>
        <translation>注意：动态自学习时</translation>
    </message>
    <message>
        <source>during dynamic learning</source>
        <translation>电机与负载必须脱开</translation>
    </message>
    <message>
        <source>Static self-learn</source>
        <translation>静态自学习</translation>
    </message>
    <message>
        <source>Rotate self-learn</source>
        <translation>动态自学习</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>inverter must connected to motor! sure want static self-learning？</source>
        <translation>变频器必须与电机相连！确定要静态自学习吗？</translation>
    </message>
    <message>
        <source>The motor must be unloaded! Determine dynamic self-learning？</source>
        <translation>电机必须空载！确定要动态自学习吗？</translation>
    </message>
    <message>
        <source>Please select static or dynamic self-learning first</source>
        <translation>请先选择静态或动态自学习，再按运行键</translation>
    </message>
    <message>
        <source>Rated power(KW)</source>
        <translation>额定功率(KW)</translation>
    </message>
    <message>
        <source>Rated voltage(V)</source>
        <translation>额定电压(V)</translation>
    </message>
    <message>
        <source>Rated current(A)</source>
        <translation>额定电流(A)</translation>
    </message>
    <message>
        <source>Rated frequency(Hz)</source>
        <translation>额定频率(Hz)</translation>
    </message>
    <message>
        <source>Rated speed(rpm)</source>
        <translation>额定转速(rpm)</translation>
    </message>
    <message>
        <source>Motor(ACIM)</source>
        <translation>普通异步电机</translation>
    </message>
    <message>
        <source>InverterMotor(ACIM)</source>
        <translation>变频器异步电机</translation>
    </message>
    <message>
        <source>PM Synchronous Motor</source>
        <translation>永磁同步电机</translation>
    </message>
</context>
<context>
    <name>SerialMonitorPanel</name>
    <message>
        <source>Serial port</source>
        <translation>串口:</translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation>波特率:</translation>
    </message>
    <message>
        <source>check</source>
        <translation>校验:</translation>
    </message>
    <message>
        <source>stop bit</source>
        <translation>停止位:</translation>
    </message>
    <message>
        <source>Receive</source>
        <translation>接收:</translation>
    </message>
    <message>
        <source>Display sent data</source>
        <translation>显示串口发送数据</translation>
    </message>
    <message>
        <source>Display receive data Overtime(ms)</source>
        <translation>显示串口接收数据。  串口读取间隔(ms)</translation>
    </message>
    <message>
        <source>send not interval Set time(ms)</source>
        <translation>快速发送，没有间隔。设置超时间隔(ms)</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Send Dec</source>
        <translation>十进制</translation>
    </message>
    <message>
        <source>CRC check</source>
        <translation>CRC校验</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Zero</source>
        <translation>清零</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>On</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Serial port failed to open! Please check wiring or reset</source>
        <translation>串口打开失败！请检查接线或重新设置</translation>
    </message>
    <message>
        <source>The input must be a number！</source>
        <translation>输入的内容必须是数字！</translation>
    </message>
    <message>
        <source>sure to save the configuration？</source>
        <translation>确定要保存配置吗？</translation>
    </message>
    <message>
        <source>not sent: the port refused </source>
        <translation>未发送：串口拒绝 </translation>
    </message>
    <message>
        <source>not sent: port closed </source>
        <translation>未发送：串口未打开 </translation>
    </message>
</context>
<context>
    <name>SerialPanelRules</name>
    <message>
        <source> exception: </source>
        <translation> 异常应答：</translation>
    </message>
</context>
<context>
    <name>ShellWindowRules</name>
    <message>
        <source> must be an integer</source>
        <translation> 必须是整数</translation>
    </message>
</context>
<context>
    <name>TreeRules</name>
    <message>
        <source>Real-time Monitoring</source>
        <translation>实时监控</translation>
    </message>
    <message>
        <source>Parameter List</source>
        <translation>参数列表</translation>
    </message>
    <message>
        <source>upload Parameters</source>
        <translation>导入参数</translation>
    </message>
    <message>
        <source>Operate Keyboard</source>
        <translation>操作键盘</translation>
    </message>
    <message>
        <source>Oscilloscope</source>
        <translation>示波器</translation>
    </message>
    <message>
        <source>Fault Log</source>
        <translation>故障记录</translation>
    </message>
</context>
<context>
    <name>WaveFile</name>
    <message>
        <source>the file is shorter than its 72-byte header</source>
        <translation>文件比72字节的文件头还短</translation>
    </message>
    <message>
        <source>the header names no recorded channel</source>
        <translation>文件头中没有录波通道</translation>
    </message>
    <message>
        <source>a channel refers to a record outside the channel list</source>
        <translation>通道序号超出通道列表</translation>
    </message>
    <message>
        <source>the data do not divide into whole samples per channel</source>
        <translation>波形数据不是完整的采样点</translation>
    </message>
    <message>
        <source>a channel holds more than 170000 samples</source>
        <translation>每通道超过170000个采样点</translation>
    </message>
    <message>
        <source>it could not be read: </source>
        <translation>读取失败：</translation>
    </message>
    <message>
        <source>: not opened, </source>
        <translation>：无法打开，</translation>
    </message>
</context>
<context>
    <name>WriteWatch</name>
    <message>
        <source>Written</source>
        <translation>写入成功</translation>
    </message>
    <message>
        <source>No answer from the drive (time-out): the value may not have been written</source>
        <translation>变频器无应答（超时）：数值可能未写入</translation>
    </message>
    <message>
        <source>The drive refused the write: exception %1 (%2)</source>
        <translation>变频器拒绝写入：异常码 %1（%2）</translation>
    </message>
</context>
</TS>
